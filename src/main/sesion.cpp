/*
 * Works out the desktop session from environment variables, and from it whether to run the desktop
 * application or the demonstration. The forms without arguments pass std::getenv to the forms that
 * take a reader, which hold all the rules.
 */
#include "main/sesion.h"

#include <cstdlib>
#include <string_view>

namespace tramola {
namespace {

// A variable set to the empty string counts as missing, so an empty DISPLAY gives no X11 session.
bool hay(const LeerVariable& variable, const char* nombre) {
  const char* v = variable(nombre);
  return v && *v;
}

}  // namespace

TipoSesion tipoSesion(const LeerVariable& variable) {
  bool wayland = hay(variable, "WAYLAND_DISPLAY");
  bool x11 = hay(variable, "DISPLAY");
  // May be null: with both displays and no session type, the test below settles on Wayland before
  // a string_view is built from it.
  const char* tipo = variable("XDG_SESSION_TYPE");
  // The session's own word wins where both displays are there (XWayland sets DISPLAY too).
  if (wayland && (!x11 || !tipo || std::string_view(tipo) != "x11")) return TipoSesion::wayland;
  if (x11) return TipoSesion::x11;
  return TipoSesion::ninguna;
}

TipoSesion tipoSesion() {
  return tipoSesion([](const char* n) { return std::getenv(n); });
}

Arranque decidirArranque(const LeerVariable& variable) {
  Arranque a;
  a.sesion = tipoSesion(variable);
  if (a.sesion == TipoSesion::ninguna) {
    a.motivo = "no hay escritorio donde correr (ni DISPLAY ni WAYLAND_DISPLAY)";
    return a;
  }
  // Only this path changes `modo`; the return above leaves it at its default, the demonstration.
  a.modo = Arranque::Modo::escritorio;
  return a;
}

Arranque decidirArranque() {
  return decidirArranque([](const char* n) { return std::getenv(n); });
}

}  // namespace tramola
