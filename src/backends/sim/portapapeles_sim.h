#pragma once

#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/portapapeles.h"

namespace tramola::sim {

// The pasteboard: each write is a `portapapeles` line with the URLs' text.
class PortapapelesSim final : public Portapapeles {
 public:
  PortapapelesSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  void escribirUrls(const std::vector<UrlArchivo>& urls) override;

  std::vector<std::string> contenido;  // the URLs' text, as written last

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

}  // namespace tramola::sim
