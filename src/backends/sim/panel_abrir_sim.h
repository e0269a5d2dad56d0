#pragma once

#include <optional>
#include <string>

#include "platform/panel_abrir.h"

namespace tramola::sim {

// The choosers, answered by hand: what the user picks, and what each was asked.
class PanelSim final : public PanelAbrir {
 public:
  void activarAplicacion() override { ++activaciones; }
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta& pedido) override {
    ultimoPedido = pedido;
    return respuesta;
  }
  std::optional<std::string> respuesta;  // what the user picks; none cancels
  std::optional<PedidoCarpeta> ultimoPedido;
  int activaciones = 0;

  // The application and destination choosers: what the user picks, and what was asked.
  std::optional<std::string> elegirApp(const PedidoApp& pedido) override {
    ultimoPedidoApp = pedido;
    return respuestaApp;
  }
  std::optional<std::string> elegirDestino(const PedidoDestino& pedido) override {
    ultimoPedidoDestino = pedido;
    return respuestaDestino;
  }
  std::optional<std::string> respuestaApp;
  std::optional<std::string> respuestaDestino;
  std::optional<PedidoApp> ultimoPedidoApp;
  std::optional<PedidoDestino> ultimoPedidoDestino;
};

}  // namespace tramola::sim
