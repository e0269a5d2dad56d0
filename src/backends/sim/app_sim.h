#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sim/arbol_ax.h"
#include "platform/espacio_trabajo.h"

namespace tramola::sim {

// A running application of the simulated desktop.
struct AppSim {
  AppEnEjecucion app;
  std::optional<std::string> ruta;  // where it is installed; none: not findable by bundle

  // Its accessibility tree: the menu-bar items (none: no menu bar), the windows (the first one
  // marked `enfocada` is the focused window), the id of the focused element, and how long every
  // message to the application element itself takes.
  std::optional<std::vector<NodoAXPtr>> menu;
  std::vector<NodoAXPtr> ventanas;
  std::optional<std::string> foco;
  double demora = 0;

  // The element with that id in this application's tree; nullptr when there is none.
  NodoAX* buscar(std::string_view id) const;
};

}  // namespace tramola::sim
