#pragma once

#include <string>

namespace tramola {

// The user's permission for Tramola to act on other applications: post clicks and keys, read
// their windows, install event taps. Main thread only.
class PermisoAccesibilidad {
 public:
  virtual ~PermisoAccesibilidad() = default;
  // Whether the process holds the permission now; cheap enough to ask every few seconds.
  virtual bool concedido() = 0;
  // Lets the system show its own request for the permission, where it has one.
  virtual void pedir() = 0;
  // Where the user grants it by hand rather than in a dialog of the system: the exact command that
  // grants it, for the windows to show and copy. Empty where the system asks the user itself.
  virtual std::string orden() { return {}; }
};

}  // namespace tramola
