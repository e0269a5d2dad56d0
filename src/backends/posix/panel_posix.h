#pragma once

#include "platform/panel_abrir.h"

namespace tramola::posix {

// No desktop on this machine yet: nothing to bring to the front, and every panel is cancelled.
class PanelPosix final : public PanelAbrir {
 public:
  void activarAplicacion() override {}
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta&) override { return std::nullopt; }
  std::optional<std::string> elegirApp(const PedidoApp&) override { return std::nullopt; }
  std::optional<std::string> elegirDestino(const PedidoDestino&) override { return std::nullopt; }
};

}  // namespace tramola::posix
