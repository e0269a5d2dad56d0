#include "backends/sim/procesos_sim.h"

namespace tramola::sim {

const ProcesosSim::Programa* ProcesosSim::iniciar(const std::string& ruta,
                                                  const std::vector<std::string>& args) {
  auto it = programas_.find(ruta);
  if (it == programas_.end()) return nullptr;
  ++iniciados_;
  bitacora_.anotar(reloj_.t(), "proceso", {{"ruta", ruta}, {"args", args}});
  return &it->second;
}

bool ProcesosSim::lanzar(const std::string& ruta, const std::vector<std::string>& args) {
  const Programa* p = iniciar(ruta, args);
  if (!p) return false;
  if (*p) (*p)(args);
  return true;
}

std::optional<ResultadoProceso> ProcesosSim::ejecutar(const std::string& ruta,
                                                      const std::vector<std::string>& args,
                                                      std::optional<std::size_t> limiteSalida) {
  const Programa* p = iniciar(ruta, args);
  if (!p) return std::nullopt;
  ResultadoProceso r;
  r.estado = 0;
  if (*p) r = (*p)(args);
  // Without a limit the output is dropped, not returned whole. With a limit of 4, an output of 6
  // keeps its first 4.
  if (!limiteSalida) {
    r.salida.clear();
  } else if (r.salida.size() > *limiteSalida) {
    r.salida.resize(*limiteSalida);
  }
  return r;
}

void ProcesosSim::instalar(const std::string& ruta, Programa programa) {
  programas_.insert_or_assign(ruta, std::move(programa));
}

}  // namespace tramola::sim
