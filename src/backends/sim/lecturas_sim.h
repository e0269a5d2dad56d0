#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backends/sim/procesos_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "helper/lecturas_sistema.h"
#include "helper/pmset.h"

namespace tramola::sim {

// The machine as the helper daemon reads it. Idle time grows with virtual time from the last
// input; the system's sleep minutes come from running the pmset stand-in, which prints `pmset`.
class LecturasSim final : public LecturasSistema {
 public:
  LecturasSim(const RelojSim& reloj, ProcesosSim& procesos);

  bool leerTapaCerrada() override { return tapaCerrada; }
  Energia leerEnergia() override { return energia; }
  double leerSegundosSinUso() override { return reloj_.t() - ultimoUso_; }
  std::optional<std::int64_t> minutosSistema(bool enchufada) override {
    return pmset_.minutosSistema(enchufada);
  }
  bool leerOtraAppPideDespierta() override { return otraApp; }

  // The last input was `segundos` ago.
  void fijarSinUso(double segundos) { ultimoUso_ = reloj_.t() - segundos; }
  // What "pmset -g custom" prints; none: there is no pmset to run at all.
  void fijarPmset(std::optional<std::string> salida);

  bool tapaCerrada = false;
  Energia energia;
  bool otraApp = false;

 private:
  const RelojSim& reloj_;
  ProcesosSim& procesos_;
  Pmset pmset_;
  double ultimoUso_ = 0;
};

}  // namespace tramola::sim
