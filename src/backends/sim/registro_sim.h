#pragma once

#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/registro_sistema.h"

namespace tramola::sim {

// The system log: each line is a `log` line.
class RegistroSim final : public RegistroSistema {
 public:
  RegistroSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  void escribir(std::string_view linea) override;
  std::vector<std::string> lineas() const;

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

}  // namespace tramola::sim
