#pragma once

#include <functional>
#include <string>

namespace tramola {

// The kind of desktop session this process runs in.
enum class TipoSesion { ninguna, x11, wayland };

// Reads one environment variable; nullptr when it is not set.
using LeerVariable = std::function<const char*(const char*)>;

// The session, from the environment: Wayland when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says
// so and a display is there, X11 when only DISPLAY is set, none without a display at all.
TipoSesion tipoSesion(const LeerVariable& variable);
TipoSesion tipoSesion();

// What plain `tramola` runs: with any display, always the desktop application (its tray icon and
// windows say what is missing, a permission included); without one, the demonstration, with the
// reason in one line.
struct Arranque {
  enum class Modo { escritorio, demo };
  Modo modo = Modo::demo;
  TipoSesion sesion = TipoSesion::ninguna;
  std::string motivo;  // why the demonstration, for the log line
};
Arranque decidirArranque(const LeerVariable& variable);
Arranque decidirArranque();

}  // namespace tramola
