#pragma once

#include "platform/monitor_teclas.h"
#include "platform/panel_abrir.h"

namespace tramola::posix {

// Without a toolkit there is no window to choose in: nothing to bring to the front, and every
// panel is cancelled. The desktop application puts the toolkit's choosers in place of these.
class PanelPosix final : public PanelAbrir {
 public:
  void activarAplicacion() override {}
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta&) override { return std::nullopt; }
  std::optional<std::string> elegirApp(const PedidoApp&) override { return std::nullopt; }
  std::optional<std::string> elegirDestino(const PedidoDestino&) override { return std::nullopt; }
};

// Nor any key press of the application to hear: no monitor.
class MonitorTeclasPosix final : public MonitorTeclas {
 public:
  std::optional<Suscripcion> instalar(std::function<void(const TeclaPulsada&)>) override {
    return std::nullopt;
  }
};

}  // namespace tramola::posix
