#include "backends/linux/x11/bloq_mayus_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "backends/linux/cliente_prueba.h"
#include "backends/linux/conexion_prueba.h"
#include "backends/posix/bucle_posix.h"

namespace tramola::linux_ {
namespace {

class BloqMayusX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    cliente.emplace(servidor->nombre());
    std::string error;
    proceso =
        ProcesoTeclasX11::lanzar(TRAMOLA_TECLAS, servidor->nombre(), bucle, bucle, registro, error);
    ASSERT_TRUE(proceso) << error;
  }
  bool bloqueado() {
    XkbStateRec estado;
    XkbGetState(dpy, XkbUseCoreKbd, &estado);
    return (estado.locked_mods & LockMask) != 0;
  }
  // The key goes down (or up) and the server has handled it.
  void bloqMayus(bool abajo) {
    cliente->tecla(XK_Caps_Lock, abajo);
    XSync(cliente->dpy, False);
    // The grabs' process answers on its own connection.
    cliente->esperar([] { return false; }, 0.1);
  }
  posix::BuclePosix bucle;
  std::unique_ptr<ProcesoTeclasX11> proceso;
  std::optional<prueba::ClientePrueba> cliente;
};

TEST_F(BloqMayusX11Test, SinDemoraCambiaAlApretarEnLosDosSentidos) {
  if (!preparada()) return;
  struct Paso {
    const char* nombre;
    bool abajo;
    bool conDemora;  // what X does by itself
    bool sinDemora;
  };
  const Paso pasos[] = {
      {"apretar enciende", true, true, true},
      {"soltar lo deja encendido", false, true, true},
      {"apretar otra vez apaga ya", true, true, false},
      {"soltar lo deja apagado", false, false, false},
  };
  for (bool sinDemora : {false, true}) {
    SCOPED_TRACE(sinDemora ? "sin demora" : "como X lo hace");
    BloqMayusX11 bloq(*proceso);
    bloq.fijar(sinDemora ? 0 : 75);
    EXPECT_EQ(bloq.activo(), sinDemora);
    for (const auto& p : pasos) {
      SCOPED_TRACE(p.nombre);
      bloqMayus(p.abajo);
      EXPECT_EQ(bloqueado(), sinDemora ? p.sinDemora : p.conDemora);
    }
    // The client never sees the key while the grab holds it.
    cliente->leer();
    EXPECT_EQ(cliente->presiones(XK_Caps_Lock), sinDemora ? 0 : 2);
    cliente->teclas.clear();
  }
  // Back to the system's way: the keymap is as it was.
  BloqMayusX11 bloq(*proceso);
  bloq.fijar(0);
  bloq.fijar(75);
  EXPECT_FALSE(bloq.activo());
  bloqMayus(true);
  bloqMayus(false);
  bloqMayus(true);
  EXPECT_TRUE(bloqueado());
  bloqMayus(false);
  EXPECT_FALSE(bloqueado());
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(BloqMayusX11Test, OtroProgramaConLaTeclaSeAvisaUnaVez) {
  if (!preparada()) return;
  Display* otro = cliente->dpy;
  XGrabKey(otro, XKeysymToKeycode(otro, XK_Caps_Lock), AnyModifier, DefaultRootWindow(otro), False,
           GrabModeAsync, GrabModeAsync);
  XSync(otro, False);
  BloqMayusX11 bloq(*proceso);
  bloq.fijar(0);
  bloq.fijar(0);  // the 5-minute re-application
  EXPECT_FALSE(bloq.activo());
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("Bloq Mayús"), std::string::npos);
}

}  // namespace
}  // namespace tramola::linux_
