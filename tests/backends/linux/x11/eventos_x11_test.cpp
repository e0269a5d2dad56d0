/*
 * Injects synthetic clicks and media keys into a real X server and checks what comes out, both for
 * an ordinary application and for the diary that tells own events from foreign ones. The test
 * window lives on its own connection, with the focus and the pointer, so that injected input lands
 * there as core events and also as XInput 2 raw events. Core events show what an application
 * receives; raw ones carry the device id that the ownership check needs. The window has to be
 * mapped and focused before anything is injected. The diary's expiry is tested apart, without a
 * server, on a clock moved by hand.
 */
#include "backends/linux/x11/eventos_x11.h"

#include <gtest/gtest.h>
#include <poll.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/XF86keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

#include "backends/linux/conexion_prueba.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/reloj_posix.h"
#include "engine/acciones_gestos.h"

namespace tramola::linux_ {
namespace {

// Time stands still until a test moves `t`, so a note's expiry can be crossed without sleeping.
class RelojManual final : public Reloj {
 public:
  double ahora() const override { return t; }
  double monotonico() const override { return t; }
  double t = 100;
};

TEST(DiarioPropioTest, ReconoceSoloLoQuePublicoYPorPocoTiempo) {
  RelojManual reloj;
  DiarioPropio d(reloj);
  d.anotar(KeyPress, 172);
  d.anotar(KeyRelease, 172);
  // Not through XTest: someone's real keyboard.
  EXPECT_FALSE(d.reconocer(KeyPress, 172, false));
  // This also shows that the refused claim just before did not use up the note.
  EXPECT_TRUE(d.reconocer(KeyPress, 172, true));
  // Each note is claimed once.
  EXPECT_FALSE(d.reconocer(KeyPress, 172, true));
  // The release was noted at t = 100 and is still unclaimed; a tenth of a second past its life it
  // must no longer match, even through XTest.
  reloj.t += DiarioPropio::kVidaNota + 0.1;
  EXPECT_FALSE(d.reconocer(KeyRelease, 172, true));
}

// A window of a client of its own that takes the whole screen, holds the focus and has the
// pointer over it; it also listens to XInput 2 raw events, which tell the source device.
class VentanaPrueba {
 public:
  explicit VentanaPrueba(const std::string& pantalla) : dpy(XOpenDisplay(pantalla.c_str())) {
    if (!dpy) return;
    w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 640, 480, 0, 0, 0);
    XSelectInput(
        dpy, w,
        ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(dpy, w);
    XEvent e;
    // Giving the focus to a window that is not viewable yet is a BadMatch error, so the mapping
    // has to be confirmed first.
    do XNextEvent(dpy, &e);
    while (e.type != MapNotify);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    // With the root as destination the coordinates are absolute: the pointer ends at (120, 80),
    // which the click test expects back.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 120, 80);
    int evento, error;
    XQueryExtension(dpy, "XInputExtension", &xi, &evento, &error);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    // XIAllDevices covers masters and slaves alike, so one key press is reported more than once,
    // under different device ids.
    XIEventMask mascara{XIAllDevices, sizeof bits, bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mascara, 1);
    // Injection comes from another connection, and the server keeps no order between connections;
    // the sync makes sure focus and event selection are in force first.
    XSync(dpy, False);
  }
  ~VentanaPrueba() {
    if (dpy) XCloseDisplay(dpy);
  }

  struct Visto {
    int tipo;
    unsigned detalle;  // button, or keysym for keys
    int x = 0, y = 0;
  };
  struct Crudo {
    int tipo;  // KeyPress or ButtonPress
    // For a key this is the raw keycode, not the keysym that Visto holds.
    unsigned detalle;
    int origen;
  };

  // Reads events until `n` core events came or 5 s passed.
  void leer(std::size_t n) {
    // A round is either one event read or one wait of up to 100 ms. Raw events are stored and use
    // up rounds, but do not count towards `n`.
    for (int vueltas = 0; vueltas < 50 && vistos.size() < n; ++vueltas) {
      // XPending also looks at events Xlib has already read from the socket; polling the
      // descriptor alone would wait although they are there.
      if (!XPending(dpy)) {
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == ButtonPress || e.type == ButtonRelease) {
        vistos.push_back({e.type, e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root});
      } else if (e.type == KeyPress || e.type == KeyRelease) {
        vistos.push_back({e.type, static_cast<unsigned>(XLookupKeysym(&e.xkey, 0)), 0, 0});
      } else if (e.type == GenericEvent && e.xcookie.extension == xi &&
                 XGetEventData(dpy, &e.xcookie)) {
        auto* r = static_cast<XIRawEvent*>(e.xcookie.data);
        crudos.push_back({e.xcookie.evtype == XI_RawKeyPress ? KeyPress : ButtonPress,
                          static_cast<unsigned>(r->detail), r->deviceid});
        XFreeEventData(dpy, &e.xcookie);
      }
    }
  }

  Display* dpy;
  Window w = 0;
  // The extension's major opcode, which a generic event carries to say whose it is.
  int xi = 0;
  std::vector<Visto> vistos;
  std::vector<Crudo> crudos;
};

class EventosX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    ventana.emplace(servidor->nombre());
    ASSERT_TRUE(ventana->dpy);
    std::string error;
    eventos = EventosX11::abrir(*conexion, bucle, bucle, reloj, registro, error);
    ASSERT_TRUE(eventos) << error;
  }

  posix::RelojPosix reloj;
  posix::BuclePosix bucle;
  std::optional<VentanaPrueba> ventana;
  // Declared last, so it is destroyed before the loop and the clock it was opened with.
  std::unique_ptr<EventosX11> eventos;
};

TEST_F(EventosX11Test, ClickMedioYTeclaMultimediaLleganALaVentana) {
  posix::IntencionesAusentes intenciones;
  AccionesGestos acciones(*eventos, intenciones);
  auto p = eventos->posicionPuntero();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 120);
  EXPECT_EQ(p->y, 80);

  acciones.clickMedioSintetico();
  acciones.teclaMultimedia(tecla_multimedia::kReproducirPausar);
  // Four events: press and release of the button, then press and release of the key.
  ventana->leer(4);

  ASSERT_EQ(ventana->vistos.size(), 4u) << "el servidor no entregó los cuatro eventos";
  const auto& v = ventana->vistos;
  EXPECT_EQ(v[0].tipo, ButtonPress);
  EXPECT_EQ(v[0].detalle, 2u);
  EXPECT_EQ(v[0].x, 120);
  EXPECT_EQ(v[0].y, 80);
  EXPECT_EQ(v[1].tipo, ButtonRelease);
  EXPECT_EQ(v[1].detalle, 2u);
  EXPECT_EQ(v[2].tipo, KeyPress);
  EXPECT_EQ(v[2].detalle, static_cast<unsigned>(XF86XK_AudioPlay));
  EXPECT_EQ(v[3].tipo, KeyRelease);
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(EventosX11Test, SusEventosSeReconocenComoPropiosYLosDeOtroPrograma) {
  posix::IntencionesAusentes intenciones;
  AccionesGestos acciones(*eventos, intenciones);
  acciones.teclaMultimedia(tecla_multimedia::kSubirVolumen);
  // Another program synthesising the same key through XTest.
  const KeyCode volumen = XKeysymToKeycode(ventana->dpy, XF86XK_AudioRaiseVolume);
  ASSERT_NE(volumen, 0);
  XTestFakeKeyEvent(ventana->dpy, volumen, True, CurrentTime);
  XTestFakeKeyEvent(ventana->dpy, volumen, False, CurrentTime);
  XFlush(ventana->dpy);
  ventana->leer(4);

  auto xtest = dispositivosXTest(ventana->dpy);
  ASSERT_FALSE(xtest.empty());
  std::vector<bool> propios;
  for (const auto& c : ventana->crudos) {
    // Each raw event comes once for the master and once for the slave it came through.
    if (c.tipo != KeyPress || c.detalle != volumen) continue;
    // Only the slave's copy may reach the diary. The master's copy of the same press would
    // otherwise try to claim a note too, and the list would have more than two answers.
    if (std::find(xtest.begin(), xtest.end(), c.origen) == xtest.end()) continue;
    propios.push_back(eventos->diario().reconocer(KeyPress, c.detalle, true));
  }
  // Two identical presses but one note: the first, our own, claims it, and the other program's
  // finds none left.
  EXPECT_EQ(propios, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace tramola::linux_
