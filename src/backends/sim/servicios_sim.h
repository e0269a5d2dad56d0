#pragma once

#include <optional>
#include <string>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/servicios.h"

namespace tramola::sim {

// The login item: each change is an `arranque` line.
class ServiciosSim final : public ServiciosSistema {
 public:
  ServiciosSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  EstadoServicio estadoArranque() override { return estadoArranque_; }
  std::optional<Error> registrarArranque() override;
  std::optional<Error> desregistrarArranque() override;

  EstadoServicio estadoArranque_ = EstadoServicio::noRegistrado;
  std::optional<std::string> falloArranque;  // the next changes fail with this description

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

}  // namespace tramola::sim
