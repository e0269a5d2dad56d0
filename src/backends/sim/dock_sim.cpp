/*
 * Turns desktop intentions into simulated effects: overviews become `dock` log lines, the launcher
 * a Control-F3 press and release published as events. enviar() does the lookup and keeps a success
 * in `encontrada_`, which impedimento() then trusts over the clock.
 */
#include "backends/sim/dock_sim.h"

#include "platform/teclado.h"

namespace tramola::sim {

Impedimento DockSim::impedimento(Intencion i) {
  if (i == Intencion::lanzador) return Impedimento::ninguno;
  // Only peeks at availability: asking neither counts as a lookup nor marks the function found.
  return encontrada_ || disponibilidad.en(reloj_.t()) ? Impedimento::ninguno
                                                      : Impedimento::sinVista;
}

void DockSim::enviar(std::string_view notificacion) {
  if (!encontrada_) {
    ++busquedas_;
    encontrada_ = disponibilidad.en(reloj_.t());
    if (!encontrada_) return;  // nothing this time, no message
  }
  bitacora_.anotar(reloj_.t(), "dock", {{"notificacion", notificacion}, {"argumento", 0}});
}

void DockSim::mostrarLanzador() {
  for (auto tipo : {tipo_evento::kTeclaAbajo, tipo_evento::kTeclaArriba}) {
    Evento e;
    e.tipo = tipo;
    e.tecla = KEY_F3;
    e.modificadores = kCtrl | kFn;
    e.datosUsuario = kMarcaPropia;
    eventos_.publicar(e, UbicacionTap::hid);
  }
}

}  // namespace tramola::sim
