#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "accessibility/acceso_ax.h"
#include "accessibility/carteles_esc.h"
#include "backends/linux/atspi/accesibilidad_linux.h"
#include "backends/linux/escritorio_prueba.h"
#include "backends/linux/x11/espacio_trabajo_linux.h"
#include "backends/linux/x11/ventanas_x11.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/teclas.h"

namespace tramola::linux_ {
namespace {

using prueba::esperarQue;
using prueba::existe;
using prueba::Hijo;

// Key bindings as toolkits write them, to the menu item's character and modifiers: the F5 reload
// finds a browser's ⌘R item through these.
TEST(AtajoDeCombinacion, ElAceleradorConControlComoComando) {
  struct Caso {
    const char* combinacion;
    std::optional<AtajoMenu> atajo;
  };
  const Caso casos[] = {
      {"_Q;<Alt>f:q;<Control>q", AtajoMenu{"Q", 0}},  // GTK: mnemonic;path;accelerator
      {"<Control><Shift>r", AtajoMenu{"R", 1}},
      {"Ctrl+Shift+R", AtajoMenu{"R", 1}},  // Qt's way
      {"<Primary>r", AtajoMenu{"R", 0}},
      {"<Control><Alt>Delete", AtajoMenu{"Delete", 2}},
      {"<Alt>F4", AtajoMenu{"F4", 2 | 8}},  // no Control: not a command shortcut
      {"F5", AtajoMenu{"F5", 8}},
      {"Ctrl++", AtajoMenu{"+", 0}},
      {"_Archivo;;", std::nullopt},  // a mnemonic alone
      {"", std::nullopt},
      {"<Hyper>x", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(atajoDeCombinacion(c.combinacion), c.atajo) << c.combinacion;
  }
}

constexpr const char* kZenity = "/usr/bin/zenity";
constexpr const char* kLanzadorA11y = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* kVentanaMenus = VENTANA_MENUS_QT;

// A main queue that runs nothing: the test presses by itself.
class ColaQuieta final : public ColaPrincipal {
 public:
  void publicar(Tarea) override {}
  void publicarTras(double, Tarea) override {}
  Suscripcion temporizadorRepetido(double, Tarea) override { return {}; }
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string&) override { return nullptr; }
};

// The desktop with its accessibility bus: a session bus of its own, the launcher of the
// accessibility bus on it, and a GTK dialog (zenity) that registers there.
class CartelesAtspi : public prueba::EscritorioPrueba {
 protected:
  void SetUp() override {
    for (const char* p : {kZenity, kLanzadorA11y, prueba::BusPrivado::kDbusDaemon}) {
      if (!existe(p)) GTEST_SKIP() << "falta " << p << " (paquetes zenity, at-spi2-core, dbus)";
    }
    EscritorioPrueba::SetUp();
    if (!preparada()) return;
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "el bus de sesión no arrancó";
    sesion.emplace("DBUS_SESSION_BUS_ADDRESS", bus->direccion());
    lanzador.emplace(std::vector<std::string>{kLanzadorA11y, "--launch-immediately"},
                     std::vector<std::string>{}, false, true);
    ASSERT_TRUE(bus->esperarNombre("org.a11y.Bus")) << "no arrancó el bus de accesibilidad";
    x11 = std::make_unique<VentanasX11>(*ventanas);
    arbol = std::make_unique<ArbolAtspi>(registro);
    ax = std::make_unique<AccesibilidadLinux>(*x11, *arbol);
    frente = std::make_unique<prueba::FrenteX11>(*ventanas);
    acceso = std::make_unique<AccesoAX>(*ax, *x11, eventos);
    carteles = std::make_unique<CartelesEsc>(*acceso, *frente, ajustes, despachador);
  }
  void TearDown() override {
    carteles.reset();
    acceso.reset();
    if (ax) {
      EXPECT_EQ(ax->referenciasVivas(), 0) << "quedaron elementos sin soltar";
      EXPECT_EQ(x11->referenciasVivas(), 0) << "quedaron ventanas sin soltar";
    }
    ax.reset();
    dialogo.reset();
    lanzador.reset();
    sesion.reset();
    bus.reset();
    EscritorioPrueba::TearDown();
  }

  // A question dialog with "Actualizar" and `cancelar`, in front and readable over AT-SPI.
  void abrirDialogo(const std::string& cancelar) {
    dialogo.emplace(std::vector<std::string>{kZenity, "--question", "--title=Actualización",
                                             "--text=Hay una versión nueva",
                                             "--ok-label=Actualizar", "--cancel-label=" + cancelar},
                    std::vector<std::string>{}, false, true);
    ASSERT_TRUE(esperarQue([&] {
      VentanaX a = ventanas->activa();
      return a != 0 && ventanas->pid(a) == dialogo->pid();
    })) << "el diálogo no pasó al frente";
    ASSERT_TRUE(esperarQue([&] { return static_cast<bool>(arbol->aplicacion(dialogo->pid(), 1)); }))
        << "el diálogo no apareció en el bus de accesibilidad";
  }

  std::optional<prueba::BusPrivado> bus;
  std::optional<posix::prueba::VariableEntorno> sesion;
  std::optional<Hijo> lanzador, dialogo;
  posix::EventosAusentes eventos;
  AjustesMotor ajustes;
  ColaQuieta cola;
  Despachador despachador{cola};
  posix::BuclePosix bucle;  // the tree's loop, when it follows the bus: it outlives the tree
  std::unique_ptr<VentanasX11> x11;
  std::unique_ptr<ArbolAtspi> arbol;
  std::unique_ptr<AccesibilidadLinux> ax;
  std::unique_ptr<prueba::FrenteX11> frente;
  std::unique_ptr<AccesoAX> acceso;
  std::unique_ptr<CartelesEsc> carteles;
};

TEST_F(CartelesAtspi, EscPulsaElBotonQueDescartaYElDialogoTermina) {
  abrirDialogo("Ahora no");
  auto analisis = carteles->analizarCartel();
  ASSERT_EQ(analisis.decision, DecisionCartel::descartar);
  EXPECT_EQ(ax->nombre(analisis.boton), "Ahora no");
  EXPECT_EQ(ax->rol(analisis.boton), RolAX::boton);
  // GTK's question dialog is a dialog to AT-SPI, and to its window manager too.
  auto ventana = ax->ventanaEnfocada(acceso->elementoApp(dialogo->pid(), 1));
  EXPECT_EQ(ax->rol(ventana), RolAX::dialogo);
  EXPECT_TRUE(x11->alFrente().dialogo);
  carteles->pulsarBoton(std::move(analisis.boton));
  // zenity answers "no" with status 1.
  EXPECT_EQ(dialogo->esperarFin(10), 1);
}

// The focused element of a GTK dialog, found by a match rule over the dialog's tree.
TEST_F(CartelesAtspi, ElFocoDelDialogo) {
  abrirDialogo("Ahora no");
  auto app = acceso->elementoApp(dialogo->pid(), 1);
  // GTK gives the focus to a button a moment after the dialog shows.
  ElementoAX foco;
  ASSERT_TRUE(esperarQue([&] { return foco = ax->elementoEnfocado(app); }))
      << "sin elemento enfocado";
  EXPECT_EQ(ax->rol(foco), RolAX::boton);
  EXPECT_TRUE(ax->nombre(foco) == "Actualizar" || ax->nombre(foco) == "Ahora no");
}

TEST_F(CartelesAtspi, SinBotonQueDescarteOSinCartelEscSigueDeLargo) {
  abrirDialogo("Volver");  // not a dismissing title
  EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
  EXPECT_FALSE(dialogo->esperarFin(0.2)) << "el diálogo no debía cerrarse";
  // A plain window in front: not an alert.
  auto v = abrirVentana({40, 40, 200, 150}, "documento");
  ASSERT_TRUE(v) << "openbox no tomó la ventana";
  EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
}

TEST_F(CartelesAtspi, LaAplicacionQueTerminaAMitadDaFallosNoUnCorte) {
  abrirDialogo("Ahora no");
  auto app = ax->aplicacion(dialogo->pid());
  auto ventana = ax->ventanaEnfocada(app);
  ASSERT_TRUE(ventana);
  auto hijos = acceso->hijos(ventana);
  ASSERT_FALSE(hijos.empty());
  auto analisis = carteles->analizarCartel();
  ASSERT_TRUE(analisis.boton);
  ::kill(dialogo->pid(), SIGKILL);
  ASSERT_TRUE(dialogo->esperarFin(10));
  // The window, its children and the button all answer nothing now.
  EXPECT_EQ(ax->rol(ventana), std::nullopt);
  EXPECT_EQ(ax->nombre(ventana), std::nullopt);
  EXPECT_EQ(ax->hijos(ventana), std::nullopt);
  EXPECT_EQ(ax->estados(ventana), std::nullopt);
  EXPECT_EQ(ax->rol(hijos[0]), std::nullopt);
  EXPECT_FALSE(ax->pulsar(analisis.boton));
  EXPECT_FALSE(ax->ventanaEnfocada(app));
  EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
}

// Where the workspace says when another window has the keyboard, the analysis is made then, off
// the key path: Esc is decided from memory, with no message to the application, for a dialog as
// for a plain window.
TEST_F(CartelesAtspi, ConElFrenteSeguidoEscSeDecideSinPreguntar) {
  auto servida = conexion->servirEn(
      bucle, [this](int fd, std::function<void()> f) { return bucle.vigilar(fd, std::move(f)); });
  EspacioTrabajoLinux espacio(*conexion, registro);
  CartelesEsc seguidos(*acceso, espacio, ajustes, despachador);
  seguidos.seguirFrente(bucle);
  ajustes.escCierraCarteles.fijar(true);
  auto dejarCorrer = [&](double segundos) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < fin) {
      bucle.atender();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  Evento esc;
  esc.tipo = tipo_evento::kTeclaAbajo;
  esc.tecla = KEY_ESC;
  struct Caso {
    const char* nombre;
    std::function<void()> alFrente;
    Veredicto veredicto;
  };
  std::unique_ptr<prueba::VentanaPrueba> documento;
  const Caso casos[] = {
      {"un cartel con Ahora no", [&] { abrirDialogo("Ahora no"); }, Veredicto::tragar},
      {"una ventana común",
       [&] {
         dialogo.reset();
         documento = abrirVentana({40, 40, 200, 150}, "documento");
       },
       Veredicto::pasar},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.alFrente();
    if (HasFatalFailure()) return;
    dejarCorrer(CartelesEsc::kAnalisisDeNuevo + 0.2);
    const auto antes = arbol->llamadas();
    EXPECT_EQ(seguidos.reglaEsc(esc), c.veredicto);
    EXPECT_EQ(arbol->llamadas(), antes) << "Esc preguntó a la aplicación";
  }
}

// A hung application (here stopped) makes the first look at its tree wait for the time-out, and
// the next ones not: it is not asked again for a while, and the log says so once.
TEST_F(CartelesAtspi, UnaAplicacionColgadaCuestaUnaEsperaNoUnaPorEsc) {
  abrirDialogo("Ahora no");
  ASSERT_EQ(carteles->analizarCartel().decision, DecisionCartel::descartar);
  ASSERT_EQ(::kill(dialogo->pid(), SIGSTOP), 0);
  // Past what the tree keeps of it, so that it must be asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
  }
  int lineas = 0;
  for (const auto& l : registro.lineas)
    lineas += l.find("no contestó a tiempo") != std::string::npos;
  EXPECT_EQ(lineas, 1);
  const auto antes = arbol->llamadas();
  carteles->analizarCartel();
  // The registry may be asked which application has the process; the hung one is not.
  EXPECT_LE(arbol->llamadas() - antes, 2u);
  ::kill(dialogo->pid(), SIGCONT);
}

// The accessibility bus may end and start again (its launcher quits, and the next application
// starts a new one): Esc goes with it to the new bus, noticing it on use, or at once once the bus
// is followed on the loop; the log says when it went and when it came back.
TEST_F(CartelesAtspi, CuandoElBusDeAccesibilidadVuelveEscVuelveAPulsar) {
  auto escPulsa = [&] {
    abrirDialogo("Ahora no");
    auto analisis = carteles->analizarCartel();
    ASSERT_EQ(analisis.decision, DecisionCartel::descartar);
    carteles->pulsarBoton(std::move(analisis.boton));
    EXPECT_EQ(dialogo->esperarFin(10), 1);
  };
  auto lineas = [&](const char* texto) {
    return std::count_if(registro.lineas.begin(), registro.lineas.end(),
                         [&](const std::string& l) { return l.find(texto) != std::string::npos; });
  };
  auto reiniciarBus = [&] {
    // The launcher takes its bus with it.
    lanzador->terminar();
    ASSERT_TRUE(esperarQue([&] { return !bus->tieneDueno("org.a11y.Bus"); }));
    lanzador.emplace(std::vector<std::string>{kLanzadorA11y, "--launch-immediately"},
                     std::vector<std::string>{}, false, true);
    ASSERT_TRUE(bus->esperarNombre("org.a11y.Bus")) << "no arrancó el bus de accesibilidad nuevo";
  };
  escPulsa();
  {
    SCOPED_TRACE("al usarlo");
    reiniciarBus();
    escPulsa();
    EXPECT_EQ(lineas("se cerró el bus de accesibilidad"), 1);
    EXPECT_EQ(lineas("volvió el bus de accesibilidad"), 1);
  }
  {
    SCOPED_TRACE("siguiéndolo en el bucle");
    arbol->seguir(bucle);
    lanzador->terminar();
    EXPECT_TRUE(bucle.ejecutarHasta([&] { return lineas("se cerró el bus") == 2; }, 20));
    EXPECT_FALSE(arbol->aplicacion(::getpid(), 1)) << "sin bus no hay a quién preguntar";
    lanzador.emplace(std::vector<std::string>{kLanzadorA11y, "--launch-immediately"},
                     std::vector<std::string>{}, false, true);
    EXPECT_TRUE(bucle.ejecutarHasta([&] { return lineas("volvió el bus") == 2; }, 20));
    escPulsa();
  }
  EXPECT_EQ(lineas("se cerró el bus de accesibilidad"), 2);
  EXPECT_EQ(lineas("volvió el bus de accesibilidad"), 2);
}

// The F5 reload's path on a real menu bar: the item whose key binding is Control+R (the command
// key here) is found through the menu-bar item and its menu, and pressed.
TEST_F(CartelesAtspi, ElItemDeMenuConSuAtajoSePulsaEnUnaAplicacionQt) {
  posix::prueba::VariableEntorno siempre("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  Hijo menus({kVentanaMenus}, {}, false, true);
  ASSERT_TRUE(esperarQue([&] { return static_cast<bool>(arbol->aplicacion(menus.pid(), 1)); }))
      << "la ventana de Qt no apareció en el bus de accesibilidad";
  ASSERT_TRUE(esperarQue([&] {
    VentanaX a = ventanas->activa();
    return a != 0 && ventanas->pid(a) == menus.pid();
  }));
  EXPECT_FALSE(acceso->pulsarItemConAtajo(menus.pid(), "R", 1)) << "con Shift no es este";
  EXPECT_TRUE(acceso->pulsarItemConAtajo(menus.pid(), "r", 0));
  EXPECT_EQ(menus.esperarFin(10), 4);
}

// A window its toolkit calls plain and the window manager a dialog (Qt's Qt::Dialog main window)
// is the alert it looks like: Esc presses its dismissing button.
TEST_F(CartelesAtspi, UnDialogoSegunElGestorDeVentanasEsUnCartel) {
  posix::prueba::VariableEntorno siempre("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  Hijo ventana({kVentanaMenus, "--dialogo"}, {}, false, true);
  ASSERT_TRUE(esperarQue([&] { return static_cast<bool>(arbol->aplicacion(ventana.pid(), 1)); }))
      << "la ventana de Qt no apareció en el bus de accesibilidad";
  ASSERT_TRUE(esperarQue([&] {
    VentanaX a = ventanas->activa();
    return a != 0 && ventanas->pid(a) == ventana.pid();
  }));
  EXPECT_TRUE(x11->alFrente().dialogo);
  auto app = acceso->elementoApp(ventana.pid(), 1);
  EXPECT_EQ(ax->rol(ax->ventanaEnfocada(app)), RolAX::dialogo);
  auto analisis = carteles->analizarCartel();
  ASSERT_EQ(analisis.decision, DecisionCartel::descartar);
  EXPECT_EQ(ax->nombre(analisis.boton), "Cancelar");
  carteles->pulsarBoton(std::move(analisis.boton));
  EXPECT_EQ(ventana.esperarFin(10), 5);
}

}  // namespace
}  // namespace tramola::linux_
