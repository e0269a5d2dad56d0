/*
 * Switches the login item's state and logs it, unless falloArranque is set: both calls then return
 * that error, with state and transcript untouched, until someone clears it.
 */
#include "backends/sim/servicios_sim.h"

namespace tramola::sim {

std::optional<Error> ServiciosSim::registrarArranque() {
  if (falloArranque) return Error{*falloArranque};
  estadoArranque_ = EstadoServicio::habilitado;
  bitacora_.anotar(reloj_.t(), "arranque", {{"registrado", true}});
  return std::nullopt;
}

std::optional<Error> ServiciosSim::desregistrarArranque() {
  if (falloArranque) return Error{*falloArranque};
  estadoArranque_ = EstadoServicio::noRegistrado;
  bitacora_.anotar(reloj_.t(), "arranque", {{"registrado", false}});
  return std::nullopt;
}

}  // namespace tramola::sim
