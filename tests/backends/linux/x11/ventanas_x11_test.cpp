/*
 * Arranges real windows under a running window manager and checks the frames, states and log lines
 * that result; the arithmetic of visible areas and reservations is tested first, without a server.
 * An action goes from the arranger through the accessibility layer to the X11 window facility, and
 * the window manager applies it in its own time. For this reason the tests wait for a frame or a
 * state before they compare it or take the next step. The fixture builds that chain from the
 * bottom up and, on the way down, checks that no element or window reference is left over.
 */
#include <gtest/gtest.h>
#include <signal.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "accessibility/acceso_ax.h"
#include "accessibility/arreglo_ventanas.h"
#include "backends/linux/atspi/accesibilidad_linux.h"
#include "backends/linux/escritorio_prueba.h"
#include "backends/linux/x11/espacio_trabajo_linux.h"
#include "backends/linux/x11/lista_ventanas_x11.h"
#include "backends/linux/x11/ventanas_x11.h"
#include "backends/posix/ausentes_posix.h"

namespace tramola::linux_ {
namespace {

using prueba::EscritorioPrueba;
using prueba::VentanaPrueba;

// Screens worked out from monitors, a work area and the panels' reservations, in root
// coordinates: nothing of X is needed to get them wrong.
TEST(VisiblesEnRaiz, AreaDeTrabajoOReservasSegunCuantosMonitoresCubre) {
  const Tamano raiz{1280, 480};
  const MonitorX izq{{0, 0, 640, 480}, true}, der{{640, 0, 640, 480}, false};
  // A panel 30 high at the bottom of the right monitor only.
  const ReservaX abajoDerecha{.abajo = 30, .abajoDesde = 640, .abajoHasta = 1279};
  // A panel 24 wide on the left edge, full height.
  const ReservaX izquierda{.izquierda = 24, .izquierdaDesde = 0, .izquierdaHasta = 479};
  struct Caso {
    const char* nombre;
    std::vector<MonitorX> monitores;
    // Without a value, no window manager has published a work area.
    std::optional<Rect> area;
    std::vector<ReservaX> reservas;
    // One rectangle for each monitor, in the order of `monitores`.
    std::vector<Rect> esperados;
  };
  // An area that spans both monitors cannot say which one a panel is on, so the reservations
  // decide: the panel 30 high spans x 640 to 1279, the right monitor goes from 480 to 450 and the
  // left keeps 480. An area inside a single monitor is used directly. The reservation of 700 on a
  // monitor 640 wide would give a negative width, and the whole monitor is expected instead.
  const Caso casos[] = {
      {"un monitor: el área de trabajo", {izq}, Rect{0, 20, 640, 460}, {}, {{0, 20, 640, 460}}},
      {"un monitor sin gestor de ventanas: todo", {izq}, std::nullopt, {}, {{0, 0, 640, 480}}},
      {"área sobre los dos: cada uno pierde solo sus paneles",
       {izq, der},
       Rect{0, 0, 1280, 450},
       {abajoDerecha},
       {{0, 0, 640, 480}, {640, 0, 640, 450}}},
      {"panel a la izquierda: solo el monitor que toca",
       {izq, der},
       Rect{24, 0, 1256, 480},
       {izquierda},
       {{24, 0, 616, 480}, {640, 0, 640, 480}}},
      {"área dentro de un monitor: se usa recortada",
       {izq, der},
       Rect{0, 0, 640, 440},
       {},
       {{0, 0, 640, 440}, {640, 0, 640, 480}}},
      {"una reserva más ancha que el monitor no lo da vuelta",
       {izq},
       std::nullopt,
       {ReservaX{.izquierda = 700, .izquierdaDesde = 0, .izquierdaHasta = 479}},
       {{0, 0, 640, 480}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // One monitor without an area comes to the reservations too.
    EXPECT_EQ(visiblesEnRaiz(c.monitores, c.area, c.reservas, raiz), c.esperados);
  }
}

TEST(ReservaDe, DoceValoresOCuatroDeBordeEntero) {
  // The order is left, right, top, bottom, then a start and an end for each edge in that same
  // order. The 30 at index 3 is thus the bottom, and its span is the last pair, 640 to 1279.
  auto parcial = reservaDe({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 640, 1279}, {1280, 480});
  ASSERT_TRUE(parcial);
  EXPECT_EQ(parcial->abajo, 30);
  EXPECT_EQ(parcial->abajoDesde, 640);
  // With four values there are no spans, so each edge counts in full: the left one runs from 0 to
  // 480 - 1 = 479.
  auto entera = reservaDe({10, 0, 0, 0}, {1280, 480});
  ASSERT_TRUE(entera);
  EXPECT_EQ(entera->izquierdaHasta, 479);
  EXPECT_FALSE(reservaDe({1, 2, 3}, {1280, 480}));
}

class ArregloX11 : public EscritorioPrueba {
 protected:
  void SetUp() override {
    EscritorioPrueba::SetUp();
    if (!preparada()) return;
    // Each object is handed references to the ones made before it, so this order cannot be changed
    // freely.
    x11 = std::make_unique<VentanasX11>(*ventanas);
    arbol = std::make_unique<ArbolAtspi>(registro);
    ax = std::make_unique<AccesibilidadLinux>(*x11, *arbol);
    lista = std::make_unique<ListaVentanasX11>(*ventanas);
    acceso = std::make_unique<AccesoAX>(*ax, *x11, eventos);
    arreglo = std::make_unique<ArregloVentanas>(*acceso, *pantallas);
  }
  void TearDown() override {
    // The arranger and its access layer go before the count, so that whatever is still alive then
    // was really left unreleased.
    arreglo.reset();
    acceso.reset();
    // Null when SetUp returned early, with nothing to count.
    if (ax) {
      EXPECT_EQ(ax->referenciasVivas(), 0) << "quedaron elementos sin soltar";
      EXPECT_EQ(x11->referenciasVivas(), 0) << "quedaron ventanas sin soltar";
    }
    ax.reset();
    EscritorioPrueba::TearDown();
  }
  // Two monitors side by side on the 640 × 480 screen, as `xrandr --setmonitor` makes them; the
  // left one is the primary one.
  bool partirEnDosMonitores() {
    Display* d = XOpenDisplay(servidor->nombre().c_str());
    if (!d) return false;
    int ev = 0, er = 0, mayor = 0, menor = 0;
    // Monitors that a client defines came with RandR 1.5; an older version makes the function
    // return false and the test is skipped.
    bool hay = XRRQueryExtension(d, &ev, &er) && XRRQueryVersion(d, &mayor, &menor) &&
               (mayor > 1 || menor >= 5);
    if (hay) {
      Window raiz = DefaultRootWindow(d);
      XRRScreenResources* recursos = XRRGetScreenResources(d, raiz);
      for (int i = 0; i < 2; ++i) {
        // Only the left monitor takes the real output, if there is one; the right one is defined
        // with no outputs.
        XRRMonitorInfo* m = XRRAllocateMonitor(d, i == 0 && recursos->noutput > 0 ? 1 : 0);
        m->name = XInternAtom(d, i == 0 ? "IZQ" : "DER", False);
        m->primary = i == 0;
        m->x = i * 320;
        m->y = 0;
        m->width = 320;
        m->height = 480;
        // Millimetres, matching about 96 dpi: 320 / 96 × 25.4 ≈ 85 and 480 / 96 × 25.4 = 127.
        m->mwidth = 85;
        m->mheight = 127;
        if (i == 0 && recursos->noutput > 0) m->outputs[0] = recursos->outputs[0];
        XRRSetMonitor(d, raiz, m);
        XRRFreeMonitors(m);
      }
      XRRFreeScreenResources(recursos);
      XSync(d, False);
    }
    XCloseDisplay(d);
    // The change was made on another connection, so the fixture's screens learn of it later,
    // through their own.
    return hay && prueba::esperarQue([&] { return pantallas->monitores().size() == 2; });
  }

  posix::EventosAusentes eventos;
  std::unique_ptr<VentanasX11> x11;
  std::unique_ptr<ArbolAtspi> arbol;
  std::unique_ptr<AccesibilidadLinux> ax;
  std::unique_ptr<ListaVentanasX11> lista;
  std::unique_ptr<AccesoAX> acceso;
  std::unique_ptr<ArregloVentanas> arreglo;
};

TEST_F(ArregloX11, MitadesLlenarYVolverEnUnaVentanaReal) {
  auto v = abrirVentana();
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  struct Paso {
    const char* nombre;
    std::function<void()> accion;
    Rect marco;  // the frame then, decorations included
  };
  // The steps build on each other. Filling a second time undoes the first, and the frame it
  // returns to is the right half left by step two, not the one the window opened with.
  const Paso pasos[] = {
      {"mitad izquierda", [&] { arreglo->mitadVentana(true); }, {0, 0, 320, 480}},
      {"mitad derecha", [&] { arreglo->mitadVentana(false); }, {320, 0, 320, 480}},
      {"llenar", [&] { arreglo->maximizarVentana(); }, {0, 0, 640, 480}},
      {"volver al marco de antes", [&] { arreglo->maximizarVentana(); }, {320, 0, 320, 480}},
  };
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.nombre);
    p.accion();
    // The window manager moves the window asynchronously; an immediate read could still give the
    // previous step's frame.
    EXPECT_EQ(esperarMarco(v->id(), p.marco), p.marco);
  }
  // Read back through the window facility as the actions read it.
  auto f = acceso->ventanaEnfocada();
  ASSERT_TRUE(f.ventana);
  // The test process opened the window itself, so the pid is its own.
  EXPECT_EQ(f.pid, ::getpid());
  EXPECT_EQ(f.numero, v->id());
  EXPECT_FALSE(f.dialogo || f.modal);
  EXPECT_EQ(x11->marco(f.ventana), (Rect{320, 0, 320, 480}));
  EXPECT_EQ(x11->titulo(f.ventana), "prueba");

  arreglo->minimizarVentana();
  EXPECT_TRUE(prueba::esperarQue([&] { return ventanas->estado(v->id())->oculta; }));
}

// The window manager's word on a window's kind, which an alert whose application says nothing
// of itself still has.
TEST_F(ArregloX11, UnaVentanaDeDialogoLoDiceAlFrente) {
  VentanaPrueba::Opciones o;
  o.titulo = "pregunta";
  o.dialogo = true;
  auto v = abrir(o);
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  auto f = x11->alFrente();
  EXPECT_EQ(VentanasX11::idDe(f.ventana), v->id());
  EXPECT_TRUE(f.dialogo);
}

// A client that never says its process (xev, a bare Xlib program), or says only its class, has
// the keyboard all the same: its window is arranged through the window manager alone, with the
// desktop's own front application.
TEST_F(ArregloX11, UnaVentanaQueNoDiceSuProcesoSeAcomodaIgual) {
  EspacioTrabajoLinux espacio(*conexion, registro);
  struct Caso {
    const char* nombre;
    std::string clase;
  };
  const Caso casos[] = {{"ni proceso ni clase", ""}, {"solo la clase", "SinProceso"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    VentanaPrueba::Opciones o;
    o.titulo = "Event Tester";
    o.conPid = false;
    o.clase = c.clase;
    auto v = abrir(o);
    ASSERT_TRUE(v) << "openbox no tomó la ventana";
    // The desktop's front application all the same: one of its own.
    auto app = espacio.appDelFrente();
    ASSERT_TRUE(app);
    // Pid 0 stands for a process that is not known; there is still a front application.
    EXPECT_EQ(app->pid, 0);
    EXPECT_EQ(x11->alFrente().pid, 0);
    const Rect mitad{0, 0, 320, 480}, llena{0, 0, 640, 480};
    arreglo->mitadVentana(true);
    EXPECT_EQ(esperarMarco(v->id(), mitad), mitad);
    arreglo->maximizarVentana();
    EXPECT_EQ(esperarMarco(v->id(), llena), llena);
    arreglo->maximizarVentana();
    EXPECT_EQ(esperarMarco(v->id(), mitad), mitad) << "el marco de antes de llenar";
    arreglo->minimizarVentana();
    EXPECT_TRUE(prueba::esperarQue([&] { return ventanas->estado(v->id())->oculta; }));
  }
  // Counts the log lines that contain a text, over the whole test so far.
  auto sobre = [&](const char* texto) {
    return std::count_if(registro.lineas.begin(), registro.lineas.end(),
                         [&](const std::string& l) { return l.find(texto) != std::string::npos; });
  };
  // Both windows have the same title, so a count of 1 shows two things: the one with a class
  // logged nothing, and the many actions on the other did not repeat the line.
  EXPECT_EQ(sobre("«Event Tester» no dice de qué proceso es"), 1) << "solo la que no dice nada";

  // Nothing in front: nothing to arrange, and the log says so once.
  ASSERT_TRUE(prueba::esperarQue([&] { return ventanas->activa() == 0; }));
  EXPECT_FALSE(espacio.appDelFrente());
  arreglo->mitadVentana(true);
  EXPECT_FALSE(espacio.appDelFrente());
  // Three attempts with no active window, a single line in the log.
  EXPECT_EQ(sobre("no marca ninguna ventana activa"), 1);
}

TEST_F(ArregloX11, UnaVentanaMaximizadaOPantallaCompletaSeAcomodaIgual) {
  auto v = abrirVentana();
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  auto ventana = acceso->ventanaEnfocada().ventana;
  ASSERT_TRUE(ventana);
  ASSERT_TRUE(x11->fijarPantallaCompleta(ventana, true));
  // Without this wait the half could be asked for while the window is still a normal one, and the
  // case would not be tested.
  ASSERT_TRUE(prueba::esperarQue([&] { return ventanas->estado(v->id())->pantallaCompleta; }));
  arreglo->mitadVentana(true);
  EXPECT_EQ(esperarMarco(v->id(), {0, 0, 320, 480}), (Rect{0, 0, 320, 480}));
  // Having the right frame is not enough: the full screen state must have been taken off as well.
  EXPECT_FALSE(ventanas->estado(v->id())->pantallaCompleta);
}

TEST_F(ArregloX11, ConDosMonitoresLasMitadesSonLasDelMonitorDeLaVentana) {
  if (!partirEnDosMonitores()) GTEST_SKIP() << "el servidor X no tiene monitores de RandR 1.5";
  auto p = pantallas->pantallas();
  // Both halves of the 640 wide screen, the left one first.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].marco, (Rect{0, 0, 320, 480}));
  EXPECT_EQ(p[1].marco, (Rect{320, 0, 320, 480}));
  auto v = abrirVentana({400, 100, 160, 120});
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  // On the right monitor, wherever openbox placed it.
  ventanas->moverRedimensionar(v->id(), Punto{400, 100}, std::nullopt);
  // The arranger picks the monitor from where the window is, so the move has to have arrived
  // before filling.
  ASSERT_TRUE(prueba::esperarQue([&] { return ventanas->marco(v->id())->x == 400; }));
  arreglo->maximizarVentana();
  EXPECT_EQ(esperarMarco(v->id(), {320, 0, 320, 480}), (Rect{320, 0, 320, 480}));
  // Half of the right monitor, not of the whole screen: it starts at x = 320 and is 320 / 2 = 160
  // wide.
  arreglo->mitadVentana(true);
  EXPECT_EQ(esperarMarco(v->id(), {320, 0, 160, 480}), (Rect{320, 0, 160, 480}));
  // The left monitor, p[0], is RandR's primary one, yet the main screen here is the one with the
  // active window.
  EXPECT_EQ(pantallas->pantallaPrincipal(), p[1]) << "la pantalla de la ventana activa";
}

TEST_F(ArregloX11, UnPanelConReservaQuedaFueraDelAreaVisible) {
  // The panel takes the bottom 40 rows and reserves them over x 0 to 639, which leaves 480 - 40 =
  // 440 for other windows.
  auto panel = abrirPanel({0, 440, 640, 40}, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 639});
  ASSERT_TRUE(panel) << "openbox no tomó la ventana";
  ASSERT_TRUE(prueba::esperarQue([&] {
    // The property holds x, y, width and height for each desktop, so index 3 is the first
    // desktop's height.
    auto w = ventanas->cardinales(ventanas->raiz(), "_NET_WORKAREA");
    return w && w->size() >= 4 && (*w)[3] == 440;
  })) << "openbox no tomó en cuenta el panel";
  auto p = pantallas->pantallas();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].visible, (Rect{0, 0, 640, 440}));
  auto v = abrirVentana();
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  arreglo->maximizarVentana();
  EXPECT_EQ(esperarMarco(v->id(), {0, 0, 640, 440}), (Rect{0, 0, 640, 440}));

  // The window list: front to back, the panel on its own layer.
  auto l = lista->ventanasEnPantalla();
  ASSERT_TRUE(l);
  std::vector<std::pair<std::uint32_t, std::int64_t>> capas;
  for (const auto& i : *l) {
    capas.emplace_back(i.numero, i.capa);
    // Panel and window were both opened by this process.
    EXPECT_EQ(i.pid, ::getpid());
  }
  ASSERT_EQ(capas.size(), 2u);
  EXPECT_NE(std::find(capas.begin(), capas.end(),
                      std::pair<std::uint32_t, std::int64_t>{
                          static_cast<std::uint32_t>(panel->id()), ListaVentanasX11::kCapaDock}),
            capas.end());
  // Layer 0 is that of ordinary windows; the panel has kCapaDock.
  auto normal = std::find_if(l->begin(), l->end(), [&](auto& i) { return i.capa == 0; });
  ASSERT_NE(normal, l->end());
  EXPECT_EQ(normal->limites, (Rect{0, 0, 640, 440}));
  // Minimised windows are off screen.
  arreglo->minimizarVentana();
  ASSERT_TRUE(prueba::esperarQue([&] { return ventanas->estado(v->id())->oculta; }));
  // The one left is the panel.
  EXPECT_EQ(lista->ventanasEnPantalla()->size(), 1u);
}

TEST_F(ArregloX11, UnaVentanaQueSeFueDaFallosYNingunErrorX) {
  auto v = abrirVentana();
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  // Taken while the window is alive and kept past its end, to see what each call does with a stale
  // element.
  auto ventana = acceso->ventanaEnfocada().ventana;
  ASSERT_TRUE(ventana);
  v->cerrar();
  // Until the window is really gone the calls below could still succeed.
  ASSERT_TRUE(prueba::esperarQue([&] { return !ventanas->existe(v->id()); }));
  EXPECT_EQ(x11->marco(ventana), std::nullopt);
  EXPECT_EQ(x11->titulo(ventana), std::nullopt);
  EXPECT_FALSE(x11->fijarMarco(ventana, {0, 0, 100, 100}));
  EXPECT_FALSE(x11->minimizar(ventana));
  EXPECT_FALSE(x11->fijarPantallaCompleta(ventana, true));
  // With the only window closed there is nothing to arrange; both actions must simply return.
  arreglo->mitadVentana(true);
  arreglo->maximizarVentana();
  // The failures are told by the return values alone: no line about an X server error may reach
  // the log.
  for (const auto& l : registro.lineas) EXPECT_EQ(l.find("servidor X"), std::string::npos) << l;
}

}  // namespace
}  // namespace tramola::linux_
