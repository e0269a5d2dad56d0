/*
 * Each write replaces the texts of the one before, so an empty list clears them and is still
 * logged.
 */
#include "backends/sim/portapapeles_sim.h"

namespace tramola::sim {

void PortapapelesSim::escribirUrls(const std::vector<UrlArchivo>& urls) {
  contenido.clear();
  for (const auto& u : urls) contenido.push_back(u.texto());
  bitacora_.anotar(reloj_.t(), "portapapeles", {{"urls", contenido}});
}

}  // namespace tramola::sim
