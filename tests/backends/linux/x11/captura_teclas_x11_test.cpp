#include "backends/linux/x11/captura_teclas_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>
#include <thread>
#include <vector>

#include "backends/linux/cliente_prueba.h"
#include "backends/linux/conexion_prueba.h"
#include "backends/linux/x11/eventos_x11.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/reloj_posix.h"
#include "engine/acciones_teclas.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

using prueba::ClientePrueba;

// The taps of an X server of its own, with the test's thread as the main queue and a client
// with the focus standing for the user's application.
class TapsX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    std::string error;
    eventos = EventosX11::abrir(*conexion, bucle, bucle, reloj, registro, error);
    ASSERT_TRUE(eventos) << error;
    eventos->opcionesCaptura().programa = TRAMOLA_TECLAS;
    servida = conexion->servirEn(
        bucle, [this](int fd, std::function<void()> f) { return bucle.vigilar(fd, std::move(f)); });
    cliente.emplace(servidor->nombre());
    ASSERT_TRUE(cliente->dpy);
  }

  // The tap that may swallow, taking the presses `tomar` says and behaving as the engine does on
  // the time-out notice: it enables the tap again.
  void crearCaptura(std::vector<TeclaDeInteres> teclas,
                    std::function<bool(std::uint32_t, const Evento&)> tomar) {
    captura = eventos->crearTap(UbicacionTap::sesion, OpcionTap::puedeTragar, 0,
                                [this, tomar](std::uint32_t tipo, const Evento& e) {
                                  if (esAvisoTapDeshabilitado(tipo)) {
                                    avisos.push_back(tipo);
                                    captura->habilitar(true);
                                    return Veredicto::pasar;
                                  }
                                  vistos.push_back(e);
                                  return tomar(tipo, e) ? Veredicto::tragar : Veredicto::pasar;
                                });
    ASSERT_TRUE(captura);
    fijar(std::move(teclas));
  }
  // The listening tap, keeping every event it hears in `oidos`.
  ManijaTap escuchar(std::vector<Evento>& oidos) {
    return eventos->crearTap(UbicacionTap::sesion, OpcionTap::soloEscucha, 0,
                             [&oidos](std::uint32_t, const Evento& e) {
                               oidos.push_back(e);
                               return Veredicto::pasar;
                             });
  }
  void fijar(std::vector<TeclaDeInteres> teclas) {
    captura->fijarTeclasDeInteres(teclas);
    ASSERT_TRUE(dynamic_cast<CapturaTeclasX11&>(*captura).esperarCapturas());
  }
  void atender() { bucle.atender(); }
  // Waits for the client to receive `keysym` `n` times, serving the main queue meanwhile.
  bool llegan(unsigned long keysym, int n = 1, double segundos = 5) {
    return cliente->esperar([&] { return cliente->presiones(keysym) >= n; }, segundos,
                            [this] { atender(); });
  }
  // Gives a swallowed key the time it would need to arrive, serving the main queue.
  void dejarCorrer(double segundos = 0.5) {
    cliente->esperar([] { return false; }, segundos, [this] { atender(); });
  }

  static TeclaDeInteres tecla(std::int32_t codigo, Modificadores mods) { return {codigo, mods}; }

  posix::RelojPosix reloj;
  posix::BuclePosix bucle;
  std::unique_ptr<EventosX11> eventos;
  Suscripcion servida;
  std::optional<ClientePrueba> cliente;
  ManijaTap captura;
  std::vector<Evento> vistos;
  std::vector<std::uint32_t> avisos;
};

// Turns the lock modifiers on the way the user's keys would leave them.
void bloquear(Display* dpy, unsigned bits) {
  XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask | Mod2Mask, bits);
  XSync(dpy, False);
}

TEST_F(TapsX11Test, TomadaNoLlegaPasadaLlegaUnaVezConCualquierBloqueo) {
  if (!preparada()) return;
  crearCaptura({tecla(KEY_D, kCtrl | kAlt), tecla(KEY_2, kSuper)},
               [](std::uint32_t, const Evento& e) { return e.tecla == KEY_D; });
  struct Caso {
    const char* nombre;
    unsigned bloqueos;
  };
  for (const Caso& caso :
       {Caso{"sin bloqueos", 0u}, Caso{"Bloq Mayús", unsigned{LockMask}},
        Caso{"Bloq Num", unsigned{Mod2Mask}}, Caso{"los dos", unsigned{LockMask | Mod2Mask}}}) {
    SCOPED_TRACE(caso.nombre);
    bloquear(cliente->dpy, caso.bloqueos);
    cliente->teclas.clear();
    vistos.clear();
    const double antes = reloj.monotonico();
    cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_d);
    cliente->combinacion({XK_Super_L}, XK_2);
    // A key nobody claimed, after both: once it arrived, everything before it did too.
    cliente->combinacion({}, XK_x);
    ASSERT_TRUE(llegan(XK_x));
    EXPECT_EQ(cliente->presiones(XK_d), 0);
    EXPECT_EQ(cliente->presiones(XK_2), 1);
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].tipo, tipo_evento::kTeclaAbajo);
    EXPECT_EQ(vistos[0].tecla, KEY_D);
    EXPECT_EQ(vistos[0].modificadores, kCtrl | kAlt);
    EXPECT_FALSE(vistos[0].autorepeticion);
    EXPECT_EQ(vistos[0].datosUsuario, 0);
    // The press's own time, on the monotonic clock (the server counts milliseconds).
    EXPECT_GE(vistos[0].tiempo, antes - 0.002);
    EXPECT_LE(vistos[0].tiempo, reloj.monotonico());
    EXPECT_EQ(vistos[1].tecla, KEY_2);
    EXPECT_EQ(vistos[1].modificadores, kSuper);
  }
  bloquear(cliente->dpy, 0);
  // The same keys with other modifiers were never claimed.
  cliente->teclas.clear();
  vistos.clear();
  cliente->combinacion({XK_Control_L, XK_Alt_L, XK_Shift_L}, XK_d);
  ASSERT_TRUE(llegan(XK_D));
  EXPECT_TRUE(vistos.empty());
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(TapsX11Test, LasRepeticionesDeUnaTeclaTomadaSeVenComoRepeticion) {
  if (!preparada()) return;
  crearCaptura({tecla(KEY_LEFT, kCtrl | kAlt)}, [](std::uint32_t, const Evento&) { return true; });
  // The server repeats a held key quickly, as a fast keyboard does.
  XkbSetAutoRepeatRate(cliente->dpy, XkbUseCoreKbd, 50, 20);
  cliente->tecla(XK_Control_L, true);
  cliente->tecla(XK_Alt_L, true);
  cliente->tecla(XK_Left, true);
  dejarCorrer(0.2);
  cliente->tecla(XK_Left, false);
  cliente->combinacion({}, XK_Left);
  cliente->tecla(XK_Alt_L, false);
  cliente->tecla(XK_Control_L, false);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_Left), 0);
  // The first press, its repeats, and a new press after the release.
  ASSERT_GE(vistos.size(), 3u);
  EXPECT_FALSE(vistos.front().autorepeticion);
  for (std::size_t i = 1; i + 1 < vistos.size(); ++i) EXPECT_TRUE(vistos[i].autorepeticion);
  EXPECT_FALSE(vistos.back().autorepeticion);
}

// Fast typing overlaps keys: what comes while a taken key is still down, the user's next key and
// what Tramola types in its place, reaches the application all the same.
TEST_F(TapsX11Test, LoQueSigueAUnaTeclaTomadaTodaviaApretadaLlegaALaApp) {
  if (!preparada()) return;
  crearCaptura({tecla(KEY_2, kSuper)}, [](std::uint32_t, const Evento&) { return true; });
  cliente->tecla(XK_Super_L, true);
  cliente->tecla(XK_2, true);
  cliente->tecla(XK_Super_L, false);
  cliente->tecla(XK_m, true);
  cliente->tecla(XK_m, false);
  ASSERT_TRUE(llegan(XK_m));
  publicarPulsacion(*eventos, KEY_A, 0, 0);
  ASSERT_TRUE(llegan(XK_a));
  cliente->tecla(XK_2, false);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_2), 0);
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].tecla, KEY_2);
}

TEST_F(TapsX11Test, SusPropiasTeclasVienenMarcadasYLaCapturaCambiaAlMomento) {
  if (!preparada()) return;
  // Like the key rules: an event of the engine's own is never taken.
  crearCaptura({tecla(KEY_R, kSuper)},
               [](std::uint32_t, const Evento& e) { return e.datosUsuario != kMarcaPropia; });
  publicarPulsacion(*eventos, KEY_R, kSuper, 0);
  ASSERT_TRUE(llegan(XK_r));
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].datosUsuario, kMarcaPropia);
  // The same combination from the user's keyboard is taken.
  cliente->combinacion({XK_Super_L}, XK_r);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_r), 1);
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[1].datosUsuario, 0);

  // Another set: ⌘R is let go at once, and Esc is claimed.
  fijar({tecla(KEY_ESC, 0)});
  vistos.clear();
  cliente->combinacion({XK_Super_L}, XK_r);
  cliente->combinacion({}, XK_Escape);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x, 2));
  EXPECT_EQ(cliente->presiones(XK_r), 2);
  EXPECT_EQ(cliente->presiones(XK_Escape), 0);
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].tecla, KEY_ESC);
}

TEST_F(TapsX11Test, F5LlegaAlNavegadorQueRecargaSoloYSeTomaFueraDeEl) {
  if (!preparada()) return;
  bool navegador = true;
  eventos->opcionesCaptura().navegadorAlFrente = [&] { return navegador; };
  crearCaptura({TeclaDeInteres{KEY_F5, 0, true}},
               [](std::uint32_t, const Evento&) { return true; });
  cliente->combinacion({}, XK_F5);
  ASSERT_TRUE(llegan(XK_F5));
  EXPECT_TRUE(vistos.empty()) << "the F key's application must not open in a browser";
  navegador = false;
  cliente->combinacion({}, XK_F5);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_F5), 1);
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].tecla, KEY_F5);
}

TEST_F(TapsX11Test, ConElHiloPrincipalOcupadoLaTeclaPasaTrasElPlazoYElTapVuelve) {
  if (!preparada()) return;
  eventos->opcionesCaptura().plazo = 0.2;
  crearCaptura({tecla(KEY_D, kCtrl | kAlt)}, [](std::uint32_t, const Evento&) { return true; });
  // The main queue is not served: the press waits for its verdict and no longer.
  cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_d);
  ASSERT_TRUE(cliente->esperar([&] { return cliente->vio(XK_d); }, 5));
  EXPECT_TRUE(vistos.empty());
  // Once the main queue runs: the late verdict is dropped, the notice enables the tap again.
  dejarCorrer(0.1);
  EXPECT_TRUE(vistos.empty());
  EXPECT_EQ(avisos, (std::vector<std::uint32_t>{tipo_evento::kTapDeshabilitadoPorTiempo}));
  cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_d);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_d), 1);
  EXPECT_EQ(vistos.size(), 1u);
}

TEST_F(TapsX11Test, UnaCombinacionDeOtroProgramaSeAvisaUnaVezYLasDemasSiguen) {
  if (!preparada()) return;
  // Another client holds ⌃⌥D, as a desktop's shortcut would.
  Display* otro = XOpenDisplay(servidor->nombre().c_str());
  ASSERT_TRUE(otro);
  XGrabKey(otro, XKeysymToKeycode(otro, XK_d), ControlMask | Mod1Mask, DefaultRootWindow(otro),
           False, GrabModeAsync, GrabModeAsync);
  XSync(otro, False);
  // The settings window hears which keys are held elsewhere, on the main queue.
  std::vector<std::vector<TeclaDeInteres>> ajenas;
  eventos->opcionesCaptura().alCambiarAjenas = [&](const std::vector<TeclaDeInteres>& l) {
    ajenas.push_back(l);
  };
  crearCaptura({tecla(KEY_D, kCtrl | kAlt), tecla(KEY_ESC, 0)},
               [](std::uint32_t, const Evento&) { return true; });
  fijar({tecla(KEY_ESC, 0), tecla(KEY_D, kCtrl | kAlt)});
  dejarCorrer(0.1);
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("Ctrl+Alt+D;"), std::string::npos) << registro.lineas[0];
  EXPECT_EQ(ajenas, (std::vector<std::vector<TeclaDeInteres>>{{tecla(KEY_D, kCtrl | kAlt)}}));
  cliente->combinacion({}, XK_Escape);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_Escape), 0);
  // Once the other program lets go, the next grabs take it and say the list is empty.
  XCloseDisplay(otro);
  fijar({tecla(KEY_D, kCtrl | kAlt)});
  dejarCorrer(0.1);
  ASSERT_EQ(ajenas.size(), 2u);
  EXPECT_TRUE(ajenas.back().empty());
}

// Desktops that grab through XInput 2 (mutter does, for its shortcuts and for Super alone, which
// opens its overview) do not refuse the core grabs: theirs are found all the same, and a client
// that holds Super alone leaves no Super combination to Tramola.
TEST_F(TapsX11Test, LoQueOtroTomaPorXInput2EsDeEse) {
  if (!preparada()) return;
  Display* otro = XOpenDisplay(servidor->nombre().c_str());
  ASSERT_TRUE(otro);
  int op = 0, ev = 0, er = 0, mayor = 2, menor = 2;
  ASSERT_TRUE(XQueryExtension(otro, "XInputExtension", &op, &ev, &er));
  ASSERT_EQ(XIQueryVersion(otro, &mayor, &menor), Success);
  auto tomarXI2 = [&](unsigned long keysym, int mods) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask m{XIAllMasterDevices, sizeof bits, bits};
    XIGrabModifiers g{mods, 0};
    XIGrabKeycode(otro, XIAllMasterDevices, XKeysymToKeycode(otro, keysym), DefaultRootWindow(otro),
                  XIGrabModeAsync, XIGrabModeAsync, False, &m, 1, &g);
    XSync(otro, False);
  };
  tomarXI2(XK_Super_L, 0);
  tomarXI2(XK_d, ControlMask | Mod1Mask);
  std::vector<std::vector<TeclaDeInteres>> ajenas;
  eventos->opcionesCaptura().alCambiarAjenas = [&](const std::vector<TeclaDeInteres>& l) {
    ajenas.push_back(l);
  };
  crearCaptura({tecla(KEY_2, kSuper), tecla(KEY_D, kCtrl | kAlt), tecla(KEY_ESC, 0)},
               [](std::uint32_t, const Evento&) { return true; });
  ASSERT_EQ(ajenas.size(), 1u);
  EXPECT_EQ(ajenas[0],
            (std::vector<TeclaDeInteres>{tecla(KEY_2, kSuper), tecla(KEY_D, kCtrl | kAlt)}));
  ASSERT_EQ(registro.lineas.size(), 2u);
  EXPECT_NE(registro.lineas[0].find("Super sola"), std::string::npos) << registro.lineas[0];
  EXPECT_NE(registro.lineas[1].find("Ctrl+Alt+D;"), std::string::npos) << registro.lineas[1];
  // Esc is still Tramola's.
  cliente->combinacion({}, XK_Escape);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(llegan(XK_x));
  EXPECT_EQ(cliente->presiones(XK_Escape), 0);
  XCloseDisplay(otro);
}

// Window managers grab their keys again after every keymap change (xfwm4 does, on each
// MappingNotify), and Tramola changes the keymap to type a character the keymap lacks: a
// combination the window manager held must still be its own after that, however fast Tramola is.
TEST_F(TapsX11Test, UnaCombinacionAjenaSigueSiendoDelOtroTrasCambiosDelMapa) {
  if (!preparada()) return;
  Display* otro = XOpenDisplay(servidor->nombre().c_str());
  ASSERT_TRUE(otro);
  const KeyCode d = XKeysymToKeycode(otro, XK_d);
  const unsigned mods = ControlMask | Mod1Mask;
  XGrabKey(otro, d, mods, DefaultRootWindow(otro), False, GrabModeAsync, GrabModeAsync);
  XSync(otro, False);
  crearCaptura({tecla(KEY_D, kCtrl | kAlt), tecla(KEY_ESC, 0)},
               [](std::uint32_t, const Evento&) { return true; });
  static int rechazos = 0;
  auto anterior = XSetErrorHandler([](Display*, XErrorEvent* e) {
    rechazos += e->error_code == BadAccess;
    return 0;
  });
  struct Caso {
    const char* nombre;
    std::function<void()> cambiar;
  };
  const Caso casos[] = {
      {"la tecla de repuesto de Tramola",
       [&] { prueba::ponerEnTeclaLibre(servidor->nombre(), XK_ntilde); }},
      {"otra distribución", [&] { prueba::ponerEnTeclaLibre(servidor->nombre(), XK_eacute); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // As the window manager does on the change: lets go, and grabs again once it has read it.
    XUngrabKey(otro, d, mods, DefaultRootWindow(otro));
    XSync(otro, False);
    c.cambiar();
    dejarCorrer(0.2);  // Tramola's grabs have read the change by now
    rechazos = 0;
    XGrabKey(otro, d, mods, DefaultRootWindow(otro), False, GrabModeAsync, GrabModeAsync);
    XSync(otro, False);
    EXPECT_EQ(rechazos, 0) << "Tramola tomó Ctrl+Alt+D del otro programa";
  }
  XSetErrorHandler(anterior);
  XCloseDisplay(otro);
}

TEST_F(TapsX11Test, ElTextoSeEscribeEnSuNivelOEnUnaTeclaDeRepuesto) {
  if (!preparada()) return;
  posix::EspacioTrabajoAusente espacio;
  posix::IntencionesAusentes intenciones;
  AccionesTeclas acciones(*eventos, espacio, registro, intenciones);
  // ⌘2 was pressed and both keys are still held: "@" must not reach the client as ⌘@, nor be
  // lost on the "2" key, which cannot be pressed again while it is down.
  cliente->tecla(XK_Super_L, true);
  cliente->tecla(XK_2, true);
  XSync(cliente->dpy, False);
  acciones.escribirArroba();
  ASSERT_TRUE(llegan(XK_at));
  cliente->tecla(XK_2, false);
  cliente->tecla(XK_Super_L, false);
  for (const auto& t : cliente->teclas) {
    if (t.keysym == XK_at) {
      EXPECT_EQ(t.estado & Mod4Mask, 0u) << "llegó ⌘@";
    }
  }
  // A character this keymap lacks goes on a spare key, which is emptied again afterwards.
  ASSERT_EQ(XKeysymToKeycode(cliente->dpy, XK_ntilde), 0);
  publicarPulsacion(*eventos, KEY_A, 0, u'ñ');
  ASSERT_TRUE(llegan(XK_ntilde));
  dejarCorrer(SalidaTeclasX11::kDemoraRestaurar + 0.2);
  XSync(cliente->dpy, False);
  EXPECT_EQ(XKeysymToKeycode(cliente->dpy, XK_ntilde), 0);
  EXPECT_TRUE(registro.lineas.empty());
}

// Keys that come through XTest (xdotool, a VNC server) share XTest's device with Tramola's own:
// Super held that way is let up for the "@", and pressed again after it only if the user still
// holds it then. A release of the user's in between must not leave Super down for good.
TEST_F(TapsX11Test, SuperSoloVuelveSiElUsuarioTodaviaLoTiene) {
  if (!preparada()) return;
  auto superAbajo = [&] {
    char teclas[32] = {};
    XQueryKeymap(cliente->dpy, teclas);
    const KeyCode k = XKeysymToKeycode(cliente->dpy, XK_Super_L);
    return (teclas[k / 8] & (1 << (k % 8))) != 0;
  };
  auto arroba = [](std::uint32_t tipo) {
    Evento e;
    e.tipo = tipo;
    e.tecla = KEY_A;
    e.texto = u"@";
    e.datosUsuario = kMarcaPropia;
    return e;
  };
  for (bool sigue : {false, true}) {
    SCOPED_TRACE(sigue ? "lo sigue teniendo" : "lo suelta en el medio");
    cliente->teclas.clear();
    cliente->tecla(XK_Super_L, true);
    XSync(cliente->dpy, False);
    eventos->publicar(arroba(tipo_evento::kTeclaAbajo), UbicacionTap::hid);
    ASSERT_TRUE(llegan(XK_at));
    if (!sigue) {
      cliente->tecla(XK_Super_L, false);  // dropped by the server: Super is up already
      XSync(cliente->dpy, False);
    }
    eventos->publicar(arroba(tipo_evento::kTeclaArriba), UbicacionTap::hid);
    dejarCorrer(0.1);
    XSync(cliente->dpy, False);
    EXPECT_EQ(superAbajo(), sigue);
    if (sigue) cliente->tecla(XK_Super_L, false);
    XSync(cliente->dpy, False);
    EXPECT_FALSE(superAbajo());
    for (const auto& t : cliente->teclas) {
      if (t.keysym == XK_at) {
        EXPECT_EQ(t.estado & Mod4Mask, 0u) << "llegó Super+@";
      }
    }
  }
}

struct Oido {
  std::uint32_t tipo;
  std::int32_t tecla;
  Modificadores modificadores;
  bool propio;
  bool operator==(const Oido&) const = default;
};
std::vector<Oido> resumir(const std::vector<Evento>& oidos) {
  std::vector<Oido> r;
  for (const auto& e : oidos) {
    r.push_back({e.tipo, e.tecla, e.modificadores, e.datosUsuario == kMarcaPropia});
  }
  return r;
}

// The listening tap is for the lone Super: it hears every modifier change, and keys and buttons
// only while Super is down; a key nobody takes otherwise reaches no one but the application.
TEST_F(TapsX11Test, LaEscuchaOyeModificadoresYLoQueSeApretaConSuper) {
  if (!preparada()) return;
  std::vector<Evento> oidos;
  auto escucha = escuchar(oidos);
  ASSERT_TRUE(escucha);
  auto pausa = [&] { dejarCorrer(0.05); };  // as a hand does, between keys
  cliente->combinacion({}, XK_x);           // nothing held: unheard
  ASSERT_TRUE(llegan(XK_x));
  const double antes = reloj.monotonico();
  cliente->tecla(XK_Super_L, true);
  pausa();
  cliente->combinacion({}, XK_c);  // ⌘C: no lone ⌘
  XTestFakeButtonEvent(cliente->dpy, 3, True, CurrentTime);
  XTestFakeButtonEvent(cliente->dpy, 3, False, CurrentTime);
  pausa();
  cliente->tecla(XK_Super_L, false);
  pausa();
  XTestFakeButtonEvent(cliente->dpy, 3, True, CurrentTime);  // Super up again: unheard
  XTestFakeButtonEvent(cliente->dpy, 3, False, CurrentTime);
  // Tramola's own modifier press, as it types with Shift.
  publicarPulsacion(*eventos, KEY_A, kMayus, 0);
  ASSERT_TRUE(llegan(XK_A));
  cliente->esperar([&] { return oidos.size() >= 6; }, 5, [this] { atender(); });
  dejarCorrer(0.1);
  namespace te = tipo_evento;
  EXPECT_EQ(resumir(oidos), (std::vector<Oido>{{te::kModificadores, KEY_LEFTMETA, kSuper, false},
                                               {te::kTeclaAbajo, KEY_C, kSuper, false},
                                               {te::kDerechoAbajo, 0, kSuper, false},
                                               {te::kModificadores, KEY_LEFTMETA, 0, false},
                                               {te::kModificadores, KEY_LEFTSHIFT, kMayus, true},
                                               {te::kModificadores, KEY_LEFTSHIFT, 0, true}}));
  // Each at the server's time of it, on the monotonic clock (to its millisecond): the lone
  // Super's interval is the hand's, not when the main queue got to each event.
  ASSERT_EQ(oidos.size(), 6u);
  EXPECT_GE(oidos[0].tiempo, antes - 0.002);
  EXPECT_GE(oidos[3].tiempo - oidos[0].tiempo, 0.1 - 0.002) << "two pauses between them";
  for (std::size_t i = 1; i < oidos.size(); ++i) EXPECT_GE(oidos[i].tiempo, oidos[i - 1].tiempo);
  EXPECT_LE(oidos.back().tiempo, reloj.monotonico());
}

// A Super that comes and goes faster than the raw presses can be selected (input typed by a
// program at full speed) may have had a key pressed with it unheard: that is told, so it is no
// lone tap.
TEST_F(TapsX11Test, UnSuperDemasiadoRapidoNoEsUnToqueSolo) {
  if (!preparada()) return;
  std::vector<Evento> oidos;
  auto escucha = escuchar(oidos);
  ASSERT_TRUE(escucha);
  cliente->combinacion({XK_Super_L}, XK_e);
  cliente->esperar([&] { return oidos.size() >= 3; }, 5, [this] { atender(); });
  dejarCorrer(0.1);
  auto r = resumir(oidos);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r.front().tipo, tipo_evento::kModificadores);
  EXPECT_EQ(r.back(), (Oido{tipo_evento::kModificadores, KEY_LEFTMETA, 0, false}));
  // Between them, a key: the e itself, or one of no code when it could not be heard.
  EXPECT_EQ(r[r.size() - 2].tipo, tipo_evento::kTeclaAbajo);
}

// What comes from Tramola's virtual device is its own with no note in the diary: here the
// server's XTest devices play that device, given its "Device Node" as X's input drivers give it.
TEST_F(TapsX11Test, LoQueVieneDelDispositivoVirtualEsPropioAlEscuchar) {
  if (!preparada()) return;
  const std::string nodo = "/dev/input/event42";
  const Atom propiedad = XInternAtom(dpy, "Device Node", False);
  for (int id : dispositivosXTest(dpy)) {
    XIChangeProperty(dpy, id, propiedad, XA_STRING, 8, PropModeReplace,
                     reinterpret_cast<unsigned char*>(const_cast<char*>(nodo.c_str())),
                     static_cast<int>(nodo.size()));
  }
  XSync(dpy, False);
  eventos->opcionesCaptura().nodoPropio = nodo;
  std::vector<Evento> oidos;
  auto escucha = escuchar(oidos);
  ASSERT_TRUE(escucha);
  cliente->tecla(XK_Super_L, true);
  dejarCorrer(0.05);
  cliente->combinacion({}, XK_d);
  XTestFakeButtonEvent(cliente->dpy, 2, True, CurrentTime);
  XTestFakeButtonEvent(cliente->dpy, 2, False, CurrentTime);
  dejarCorrer(0.05);
  cliente->tecla(XK_Super_L, false);
  cliente->esperar([&] { return oidos.size() >= 4; }, 5, [this] { atender(); });
  ASSERT_EQ(oidos.size(), 4u);  // Super down, d, the middle button, Super up
  // The modifier changes come from XKB, which does not say from which device.
  EXPECT_EQ(oidos[1].datosUsuario, kMarcaPropia);
  EXPECT_EQ(oidos[2].datosUsuario, kMarcaPropia);
}

}  // namespace
}  // namespace tramola::linux_
