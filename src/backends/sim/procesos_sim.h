#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/procesos.h"

namespace tramola::sim {

// Child processes: only executables installed here can be started; each start is a `proceso` line
// and what the program gives back is up to the stand-in installed for its path.
class ProcesosSim final : public Procesos {
 public:
  // Answers one run of the program from its arguments.
  using Programa = std::function<ResultadoProceso(const std::vector<std::string>& args)>;

  ProcesosSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}

  bool lanzar(const std::string& ruta, const std::vector<std::string>& args) override;
  std::optional<ResultadoProceso> ejecutar(const std::string& ruta,
                                           const std::vector<std::string>& args,
                                           std::optional<std::size_t> limiteSalida) override;

  // From now on `ruta` can be started; without a stand-in it exits 0 and prints nothing.
  void instalar(const std::string& ruta, Programa programa = {});
  void quitar(const std::string& ruta) { programas_.erase(ruta); }
  bool instalado(const std::string& ruta) const { return programas_.count(ruta) > 0; }
  int iniciados() const { return iniciados_; }

 private:
  const Programa* iniciar(const std::string& ruta, const std::vector<std::string>& args);

  const RelojSim& reloj_;
  Bitacora& bitacora_;
  std::map<std::string, Programa> programas_;
  int iniciados_ = 0;
};

}  // namespace tramola::sim
