#include "backends/linux/x11/conexion_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <latch>
#include <thread>
#include <vector>

#include "backends/linux/conexion_prueba.h"
#include "backends/linux/plataforma_linux.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"

// On the way back from a lost connection libX11 unlocks the display once more than it locked
// it (its I/O error path was written for a process that ends there). Nothing is left waiting on
// that lock, but ThreadSanitizer stops the run; its other reports on libX11 still count.
extern "C" const char* __tsan_default_suppressions() {
  return "mutex:libX11.so.6\n";
}

namespace tramola::linux_ {
namespace {

using posix::prueba::RegistroMemoria;

constexpr double kPlazo = 20;  // only a server that never answers waits this long

bool contiene(const std::vector<std::string>& lineas, std::string_view texto) {
  for (const auto& l : lineas) {
    if (l.find(texto) != std::string::npos) return true;
  }
  return false;
}

// The connection served on a run loop of its own, and a second client of the same server that
// stands for the rest of the desktop.
class ConexionX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    servida = conexion->servirEn(
        bucle, [this](int fd, std::function<void()> f) { return bucle.vigilar(fd, std::move(f)); });
  }
  void TearDown() override {
    if (otro) XCloseDisplay(otro);
  }

  Display* abrirOtro() {
    otro = XOpenDisplay(servidor->nombre().c_str());
    return otro;
  }
  // A window of the other client, already gone: every request that names it fails.
  Window ventanaDestruida() {
    Window w = XCreateSimpleWindow(otro, DefaultRootWindow(otro), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(otro, w);
    XSync(otro, False);
    return w;
  }

  posix::BuclePosix bucle;
  Suscripcion servida;
  Display* otro = nullptr;
};

TEST_F(ConexionX11Test, CadaManejadorRecibeSoloLoQuePidioYUnoQuitadoNada) {
  ASSERT_TRUE(abrirOtro());
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(dpy, w, PropertyChangeMask | StructureNotifyMask);
  XSync(dpy, False);

  std::vector<int> primero, quitadoAntes, quitadoAlPasar, configurar;
  Suscripcion quitarAntes =
      conexion->alEvento(PropertyNotify, [&](const XEvent& e) { quitadoAntes.push_back(e.type); });
  Suscripcion quitarAlPasar;
  Suscripcion s1 = conexion->alEvento(PropertyNotify, [&](const XEvent& e) {
    primero.push_back(e.type);
    quitarAlPasar.quitar();  // the handler after this one gets not even this event
  });
  quitarAlPasar = conexion->alEvento(PropertyNotify,
                                     [&](const XEvent& e) { quitadoAlPasar.push_back(e.type); });
  Suscripcion s2 =
      conexion->alEvento(ConfigureNotify, [&](const XEvent& e) { configurar.push_back(e.type); });
  bool fin = false;
  Suscripcion s3 = conexion->alEvento(ClientMessage, [&](const XEvent&) { fin = true; });
  quitarAntes.quitar();

  const Atom prueba = XInternAtom(otro, "TRAMOLA_PRUEBA", False);
  const unsigned char valor = 1;
  XChangeProperty(otro, w, prueba, XA_INTEGER, 8, PropModeReplace, &valor, 1);
  XMoveWindow(otro, w, 5, 5);
  // Last: the server hands a client its events in order, so everything came before this one.
  XEvent marca{};
  marca.xclient.type = ClientMessage;
  marca.xclient.window = w;
  marca.xclient.message_type = prueba;
  marca.xclient.format = 32;
  XSendEvent(otro, w, False, NoEventMask, &marca);
  XSync(otro, False);

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return fin; }, kPlazo));
  EXPECT_EQ(primero, std::vector<int>{PropertyNotify});
  EXPECT_EQ(configurar, std::vector<int>{ConfigureNotify});
  EXPECT_TRUE(quitadoAntes.empty());
  EXPECT_TRUE(quitadoAlPasar.empty());
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(ConexionX11Test, LosEventosLeidosAlEsperarUnaRespuestaTambienSeAtienden) {
  ASSERT_TRUE(abrirOtro());
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(dpy, w, PropertyChangeMask);
  XSync(dpy, False);
  int cambios = 0;
  Suscripcion s = conexion->alEvento(PropertyNotify, [&](const XEvent&) { ++cambios; });
  const Atom prueba = XInternAtom(otro, "TRAMOLA_PRUEBA", False);

  struct Caso {
    const char* nombre;
    std::function<void()> esperar;
  };
  const Caso casos[] = {
      {"un pedido con respuesta",
       [&] {
         Window foco;
         int revertir;
         XGetInputFocus(dpy, &foco, &revertir);
       }},
      {"el fin de una trampa", [&] { EXPECT_FALSE(TrampaErroresX(dpy).terminar()); }},
  };
  for (const auto& c : casos) {
    cambios = 0;
    const unsigned char valor = 1;
    XChangeProperty(otro, w, prueba, XA_INTEGER, 8, PropModeReplace, &valor, 1);
    XSync(otro, False);
    // Waiting for the reply reads the event into Xlib's queue: the descriptor has nothing left.
    c.esperar();
    ASSERT_GT(QLength(dpy), 0) << c.nombre;
    ASSERT_TRUE(bucle.ejecutarHasta([&] { return cambios > 0; }, kPlazo)) << c.nombre;
    EXPECT_EQ(cambios, 1) << c.nombre;
  }
}

TEST_F(ConexionX11Test, LosEventosGenericosLleganPorExtensionYTipoConSusDatos) {
  ASSERT_TRUE(abrirOtro());
  auto xi = conexion->extension("XInputExtension");
  ASSERT_TRUE(xi);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mascara{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mascara, 1);
  XSync(dpy, False);

  struct Visto {
    int evtype;
    int detalle;
  };
  std::vector<Visto> presiones, sueltas;
  int botones = 0, nucleo = 0;
  auto anotar = [](std::vector<Visto>& en) {
    return [&en](const XEvent& e) {
      auto* r = static_cast<const XIRawEvent*>(e.xcookie.data);
      en.push_back({e.xcookie.evtype, r ? r->detail : -1});
    };
  };
  Suscripcion s1 = conexion->alEventoGenerico(xi->opcode, XI_RawKeyPress, anotar(presiones));
  Suscripcion s2 = conexion->alEventoGenerico(xi->opcode, XI_RawKeyRelease, anotar(sueltas));
  Suscripcion s3 =
      conexion->alEventoGenerico(xi->opcode, XI_RawButtonPress, [&](const XEvent&) { ++botones; });
  Suscripcion s4 = conexion->alEvento(KeyPress, [&](const XEvent&) { ++nucleo; });
  // The same event type of another extension is not XInput's.
  Suscripcion s5 =
      conexion->alEventoGenerico(xi->opcode + 1, XI_RawKeyPress, [&](const XEvent&) { ++nucleo; });

  const KeyCode a = XKeysymToKeycode(otro, XK_a);
  XTestFakeKeyEvent(otro, a, True, CurrentTime);
  XTestFakeKeyEvent(otro, a, False, CurrentTime);
  XSync(otro, False);

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !sueltas.empty(); }, kPlazo));
  ASSERT_EQ(presiones.size(), 1u);
  EXPECT_EQ(presiones[0].evtype, XI_RawKeyPress);
  EXPECT_EQ(presiones[0].detalle, a);
  ASSERT_EQ(sueltas.size(), 1u);
  EXPECT_EQ(sueltas[0].evtype, XI_RawKeyRelease);
  EXPECT_EQ(sueltas[0].detalle, a);
  EXPECT_EQ(botones, 0);
  EXPECT_EQ(nucleo, 0);
}

TEST_F(ConexionX11Test, ElMapaDeTeclasSigueLosCambiosAntesDeAvisar) {
  // Nothing on this connection ever asked for the keymap: only the connection's own care keeps
  // Xlib's copy current.
  std::vector<KeyCode> alAvisar;
  Suscripcion s = conexion->alEvento(
      MappingNotify, [&](const XEvent&) { alAvisar.push_back(XKeysymToKeycode(dpy, XK_F13)); });
  ASSERT_EQ(XKeysymToKeycode(dpy, XK_F13), 0);

  const int libre = prueba::ponerEnTeclaLibre(servidor->nombre(), XK_F13);
  ASSERT_NE(libre, 0);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !alAvisar.empty(); }, kPlazo));
  EXPECT_EQ(alAvisar[0], libre);
  EXPECT_EQ(XKeysymToKeycode(dpy, XK_F13), libre);
}

TEST_F(ConexionX11Test, UnPedidoQueFallaLoInformaSuTrampaYElProcesoSigue) {
  ASSERT_TRUE(abrirOtro());
  const Window muerta = ventanaDestruida();

  {
    TrampaErroresX trampa(dpy);
    XMapWindow(dpy, muerta);
    auto error = trampa.terminar();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->codigo, BadWindow);
    EXPECT_EQ(error->pedidoMayor, X_MapWindow);
    EXPECT_EQ(error->recurso, muerta);
    EXPECT_NE(error->texto.find("BadWindow"), std::string::npos) << error->texto;
    EXPECT_NE(error->texto.find("X_MapWindow"), std::string::npos) << error->texto;
  }
  {
    TrampaErroresX trampa(dpy);
    XMapWindow(dpy, DefaultRootWindow(dpy));
    EXPECT_FALSE(trampa.terminar());
  }
  {
    // Nested: each error goes to the trap that was set when its request was made.
    TrampaErroresX afuera(dpy);
    XUnmapWindow(dpy, muerta);
    std::optional<ErrorX> adentro;
    {
      TrampaErroresX t(dpy);
      XSync(dpy, False);
      adentro = t.terminar();
    }
    XMapWindow(dpy, muerta);
    auto error = afuera.terminar();
    EXPECT_FALSE(adentro);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->pedidoMayor, X_UnmapWindow);  // the first of the two
  }
  EXPECT_TRUE(registro.lineas.empty());

  // Without a trap the error is logged, and nothing else happens.
  XMapWindow(dpy, muerta);
  XSync(dpy, False);
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("Tramola: el servidor X rechazó un pedido: BadWindow"),
            std::string::npos)
      << registro.lineas[0];
}

// Stands for a toolkit's handler (Qt puts its own in place when it starts).
int erroresAjenos = 0;
int manejadorAjeno(Display*, XErrorEvent*) {
  ++erroresAjenos;
  return 0;
}

TEST_F(ConexionX11Test, LosManejadoresDeOtroNoSeQuedanConLosErroresDeTramola) {
  ASSERT_TRUE(abrirOtro());
  const Window muerta = ventanaDestruida();
  XSetErrorHandler(manejadorAjeno);
  erroresAjenos = 0;
  bool paso = false;
  bucle.publicar([&] { paso = true; });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return paso; }, kPlazo));

  XMapWindow(dpy, muerta);
  XSync(dpy, False);
  EXPECT_EQ(registro.lineas.size(), 1u);
  EXPECT_EQ(erroresAjenos, 0);
  // The other's display keeps its handler.
  XMapWindow(otro, muerta);
  XSync(otro, False);
  EXPECT_EQ(erroresAjenos, 1);
}

TEST_F(ConexionX11Test, LosErroresDeOtraPantallaEnOtroHiloNoLlegan) {
  ASSERT_TRUE(abrirOtro());
  const Window muerta = ventanaDestruida();
  RegistroMemoria registroHilo;
  std::string error;
  auto segunda = ConexionX11::abrir(servidor->nombre(), registroHilo, error);
  ASSERT_TRUE(segunda) << error;

  // Both threads run their traps at the same time, again and again: the failing requests of the
  // second display must never show in the first one's traps, nor as unattended errors.
  constexpr int kVueltas = 200;
  std::latch largada(2);
  int erroresHilo = 0;
  std::thread hilo([&] {
    Display* d = segunda->pantalla();
    largada.arrive_and_wait();
    for (int i = 0; i < kVueltas; ++i) {
      TrampaErroresX trampa(d);
      XMapWindow(d, muerta);
      if (auto e = trampa.terminar(); e && e->codigo == BadWindow) ++erroresHilo;
    }
  });
  int erroresAqui = 0;
  largada.arrive_and_wait();
  for (int i = 0; i < kVueltas; ++i) {
    TrampaErroresX trampa(dpy);
    XMapWindow(dpy, DefaultRootWindow(dpy));
    if (trampa.terminar()) ++erroresAqui;
  }
  hilo.join();
  EXPECT_EQ(erroresHilo, kVueltas);
  EXPECT_EQ(erroresAqui, 0);
  EXPECT_TRUE(registro.lineas.empty());
  EXPECT_TRUE(registroHilo.lineas.empty());
}

TEST_F(ConexionX11Test, PerderElServidorSeAvisaUnaVezYElProcesoSigue) {
  int avisos = 0;
  Suscripcion s = conexion->alPerderse([&] { ++avisos; });
  servidor->detener();

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return avisos > 0; }, kPlazo));
  EXPECT_TRUE(conexion->perdida());
  EXPECT_TRUE(contiene(registro.lineas, "Tramola: se perdió la conexión con la pantalla X11"));
  // From now on requests do nothing, and a trap says why.
  TrampaErroresX trampa(dpy);
  XMapWindow(dpy, DefaultRootWindow(dpy));
  auto error = trampa.terminar();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->codigo, 0);
  conexion->atender();
  bool listo = false;
  bucle.publicar([&] { listo = true; });  // after whatever the loss left posted
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return listo; }, kPlazo));
  EXPECT_EQ(avisos, 1);
}

TEST(ConexionX11SinServidorTest, UnaPantallaQueNoExisteSeExplica) {
  RegistroMemoria registro;
  std::string error;
  EXPECT_FALSE(ConexionX11::abrir(std::string(":4093"), registro, error));
  EXPECT_NE(error.find(":4093"), std::string::npos) << error;
}

TEST(PlataformaLinuxTest, PerderLaPantallaDetieneElBucle) {
  if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
  prueba::ServidorX servidor;
  ASSERT_FALSE(servidor.nombre().empty()) << "Xvfb no arrancó";
  std::string motivo;
  auto p = PlataformaLinux::crear(servidor.nombre(), motivo, {"VistaPrueba", "VentanasPrueba"});
  ASSERT_TRUE(p) << motivo;
  p->conectarAlBucle();
  bool perdida = false;
  // Subscribers are told in order: when this one runs, the platform's has run.
  Suscripcion s = p->conexion->alPerderse([&] { perdida = true; });
  servidor.detener();
  ASSERT_TRUE(p->posix.bucle.ejecutarHasta([&] { return perdida; }, kPlazo));

  // The loop was stopped: it returns before running anything posted.
  bool corrio = false;
  p->posix.bucle.publicar([&] { corrio = true; });
  p->posix.bucle.publicarTras(kPlazo, [&] { p->posix.bucle.detener(); });
  p->posix.bucle.ejecutar();
  EXPECT_FALSE(corrio);
}

}  // namespace
}  // namespace tramola::linux_
