#pragma once

#include <gtest/gtest.h>

#include <string>

#include "backends/sim/escritorio.h"
#include "escenario/extension.h"

namespace tramola {

// Sets the simulated desktop up from the JSON of a scenario's `escritorio` section, through the
// same section readers that tramola-sim uses; a key that no reader takes fails the test.
inline void montarEscritorio(sim::Escritorio& e, const std::string& escritorio) {
  auto j = escenario::json::parse(escritorio);
  for (const auto& [clave, valor] : j.items()) {
    bool leida = false;
    for (const auto& x : escenario::extensiones()) {
      auto it = x.secciones.find(clave);
      if (it == x.secciones.end()) continue;
      it->second(e, valor, "escritorio." + clave);
      leida = true;
      break;
    }
    ASSERT_TRUE(leida) << clave;
  }
}

}  // namespace tramola
