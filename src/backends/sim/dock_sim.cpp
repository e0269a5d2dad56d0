/*
 * Counts each search for the notifier, even an unsuccessful one; what it hands out is this same
 * object, which logs notifications.
 */
#include "backends/sim/dock_sim.h"

namespace tramola::sim {

NotificadorDock* DockSim::buscarNotificador() {
  ++busquedas_;
  return disponibilidad.en(reloj_.t()) ? static_cast<NotificadorDock*>(this) : nullptr;
}

void DockSim::enviar(std::string_view notificacion, int argumento) {
  bitacora_.anotar(reloj_.t(), "dock", {{"notificacion", notificacion}, {"argumento", argumento}});
}

}  // namespace tramola::sim
