/*
 * Lines are stored only in the transcript, and lineas reads them back from its "log" entries in
 * text form.
 */
#include "backends/sim/registro_sim.h"

namespace tramola::sim {

void RegistroSim::escribir(std::string_view linea) {
  bitacora_.anotar(reloj_.t(), "log", {{"texto", linea}});
}

std::vector<std::string> RegistroSim::lineas() const {
  std::vector<std::string> r;
  for (const auto& e : bitacora_.efectos("log")) r.push_back(e.campos["texto"].get<std::string>());
  return r;
}

}  // namespace tramola::sim
