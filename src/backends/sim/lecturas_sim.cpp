#include "backends/sim/lecturas_sim.h"

namespace tramola::sim {

LecturasSim::LecturasSim(const RelojSim& reloj, ProcesosSim& procesos)
    : reloj_(reloj), procesos_(procesos), pmset_(procesos) {
  fijarPmset("");
}

void LecturasSim::fijarPmset(std::optional<std::string> salida) {
  std::string ruta(kRutaPmset);
  if (!salida) {
    procesos_.quitar(ruta);
    return;
  }
  procesos_.instalar(ruta, [texto = *salida](const std::vector<std::string>& args) {
    ResultadoProceso r{0, {}};
    // Other arguments get the initial result, 0 with no output.
    if (args == std::vector<std::string>{"-g", "custom"}) r.salida = texto;
    return r;
  });
}

}  // namespace tramola::sim
