/*
 * Checks how the start-up mode and the session type are chosen from environment variables. Each
 * case supplies its own map through a lookup function, so the real environment plays no part.
 */
#include "main/sesion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tramola {
namespace {

struct CasoArranque {
  const char* nombre;
  std::map<std::string, std::string> entorno;
  Arranque::Modo modo;
  TipoSesion sesion;
};

// Plain `tramola` is the application wherever there is a display, whatever the touchpads allow;
// the demonstration is only for a machine without one.
const CasoArranque kCasos[] = {
    {"sin pantalla: la demostración", {}, Arranque::Modo::demo, TipoSesion::ninguna},
    {"variables vacías cuentan como ausentes",
     {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}},
     Arranque::Modo::demo,
     TipoSesion::ninguna},
    {"X11", {{"DISPLAY", ":0"}}, Arranque::Modo::escritorio, TipoSesion::x11},
    {"X11 por ssh, en una sesión de consola",
     {{"DISPLAY", "localhost:10.0"}, {"XDG_SESSION_TYPE", "tty"}},
     Arranque::Modo::escritorio,
     TipoSesion::x11},
    {"Wayland con XWayland",
     {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
     Arranque::Modo::escritorio,
     TipoSesion::wayland},
    {"Wayland sin decir el tipo de sesión",
     {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     Arranque::Modo::escritorio,
     TipoSesion::wayland},
    {"Wayland sin XWayland",
     {{"WAYLAND_DISPLAY", "wayland-0"}},
     Arranque::Modo::escritorio,
     TipoSesion::wayland},
    {"una sesión X11 que heredó WAYLAND_DISPLAY",
     {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "x11"}},
     Arranque::Modo::escritorio,
     TipoSesion::x11},
};

TEST(DecidirArranqueTest, ConPantallaSiempreLaAplicacionSinPantallaLaDemostracion) {
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    // Behaves like getenv: null for an absent variable, but a pointer to "" for an empty one, so
    // treating both alike is left to the code under test. The pointers stay valid because the maps
    // live in `kCasos`.
    auto a = decidirArranque([&](const char* n) -> const char* {
      auto it = c.entorno.find(n);
      return it == c.entorno.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(a.modo, c.modo);
    // With both displays set, XDG_SESSION_TYPE decides: "x11" gives x11, while leaving it out
    // gives wayland.
    EXPECT_EQ(a.sesion, c.sesion);
    // A reason must be present exactly when the result is not the desktop application.
    EXPECT_EQ(a.motivo.empty(), c.modo == Arranque::Modo::escritorio) << a.motivo;
  }
}

}  // namespace
}  // namespace tramola
