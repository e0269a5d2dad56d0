#pragma once

#include <optional>
#include <vector>

#include "platform/geometria.h"

namespace tramola {

// A display, in the global coordinates windows are in (platform/ventanas.h): y down, the origin
// at the top left of the desktop's layout.
struct Pantalla {
  Rect marco;
  Rect visible;  // without the menu bar and the Dock (or the desktop's panels)
  bool operator==(const Pantalla&) const = default;
};

class Pantallas {
 public:
  virtual ~Pantallas() = default;
  // Every screen; the first one is the primary screen.
  virtual std::vector<Pantalla> pantallas() const = 0;
  // The screen that holds the keyboard focus; none when there is no screen.
  virtual std::optional<Pantalla> pantallaPrincipal() const = 0;
};

}  // namespace tramola
