/*
 * Flips rectangles between the scenario's y-up form and the y-down one kept here.
 */
#include "backends/sim/pantallas_sim.h"

namespace tramola::sim {

void PantallasSim::fijarEnFormaEscenario(const std::vector<Pantalla>& enFormaEscenario) {
  if (!enFormaEscenario.empty()) {
    const Rect& primera = enFormaEscenario.front().marco;
    // Must be set before the loop below, whose conversions use it; an empty list keeps the old
    // value.
    arriba_ = primera.y + primera.alto;
  }
  lista.clear();
  for (const auto& p : enFormaEscenario) {
    lista.push_back({desdeFormaEscenario(p.marco), desdeFormaEscenario(p.visible)});
  }
  principal = 0;
}

Rect PantallasSim::enFormaEscenario(const Rect& r) const {
  return {r.x, arriba_ - (r.y + r.alto), r.ancho, r.alto};
}

}  // namespace tramola::sim
