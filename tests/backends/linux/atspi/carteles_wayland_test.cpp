// Esc on alerts in a Wayland session: a headless Weston of its own, a GTK dialog (zenity) on it,
// the accessibility bus on a session bus of its own, and the desktop adapter's front window (a
// stand-in that says the dialog has the keyboard, as an adapter would). On Wayland an element's
// coordinates are its window's own, so the button is pressed only through AT-SPI's Action
// interface. Skipped where Weston, zenity, at-spi2-core or dbus-daemon is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "accessibility/acceso_ax.h"
#include "accessibility/carteles_esc.h"
#include "backends/linux/atspi/accesibilidad_linux.h"
#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/linux/wayland/espacio_trabajo_wayland.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/teclas.h"
#include "main/weston_prueba.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::VariableEntorno;
using prueba::esperarQue;
using prueba::existe;
using prueba::Hijo;

constexpr const char* kZenity = "/usr/bin/zenity";
constexpr const char* kLanzadorA11y = "/usr/libexec/at-spi-bus-launcher";

class CartelesWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p :
         {kZenity, kLanzadorA11y, prueba::BusPrivado::kDbusDaemon, prueba::kWeston}) {
      if (!existe(p))
        GTEST_SKIP() << "falta " << p << " (paquetes zenity, at-spi2-core, dbus, weston)";
    }
    weston.emplace();
    if (!weston->listo()) GTEST_SKIP() << "weston no arrancó";
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "el bus de sesión no arrancó";
    sesion.emplace("DBUS_SESSION_BUS_ADDRESS", bus->direccion());
    // The session's own folder: the accessibility bus' socket is made there, and the dialog finds
    // the compositor there by its name.
    runtime.emplace("XDG_RUNTIME_DIR", weston->runtime());
    wayland.emplace("WAYLAND_DISPLAY", weston->socket());
    sinX.emplace("DISPLAY", std::nullopt);
    lanzador.emplace(std::vector<std::string>{kLanzadorA11y, "--launch-immediately"},
                     std::vector<std::string>{}, false, true);
    ASSERT_TRUE(bus->esperarNombre("org.a11y.Bus")) << "no arrancó el bus de accesibilidad";
    arbol = std::make_unique<ArbolAtspi>(registro);
    ax = std::make_unique<AccesibilidadLinux>(adaptador, *arbol);
    espacio = std::make_unique<EspacioTrabajoWayland>(adaptador, registro);
    acceso = std::make_unique<AccesoAX>(*ax, adaptador, eventos);
    carteles = std::make_unique<CartelesEsc>(*acceso, *espacio, ajustes, despachador);
  }
  void TearDown() override {
    carteles.reset();
    acceso.reset();
    if (ax) {
      EXPECT_EQ(ax->referenciasVivas(), 0) << "quedaron elementos sin soltar";
      EXPECT_EQ(adaptador.ventanasVivas(), 0) << "quedaron ventanas sin soltar";
    }
    ax.reset();
    dialogo.reset();
    lanzador.reset();
    sinX.reset();
    wayland.reset();
    runtime.reset();
    sesion.reset();
  }

  // A question dialog on the Wayland compositor with "Actualizar" and "Ahora no", readable over
  // AT-SPI; the adapter says it is in front, with the title the compositor would give.
  void abrirDialogo() {
    dialogo.emplace(std::vector<std::string>{kZenity, "--question", "--title=Actualización",
                                             "--text=Hay una versión nueva",
                                             "--ok-label=Actualizar", "--cancel-label=Ahora no"},
                    std::vector<std::string>{"GDK_BACKEND=wayland"}, false, true);
    ASSERT_TRUE(esperarQue([&] { return static_cast<bool>(arbol->aplicacion(dialogo->pid(), 1)); }))
        << "el diálogo no apareció en el bus de accesibilidad";
    adaptador.fijarFrente(FrenteWayland{"zenity", dialogo->pid(), "Actualización", 1, true, true});
  }
  void dejarCorrer(double segundos) {
    bucle.ejecutarHasta([] { return false; }, segundos);
  }

  std::optional<prueba::Weston> weston;
  std::optional<prueba::BusPrivado> bus;
  std::optional<VariableEntorno> sesion, runtime, wayland, sinX;
  std::optional<Hijo> lanzador, dialogo;
  posix::prueba::RegistroMemoria registro;
  posix::EventosAusentes eventos;  // nothing may be clicked or typed
  AjustesMotor ajustes;
  posix::BuclePosix bucle;
  Despachador despachador{bucle};
  prueba::EscritorioFalso adaptador;
  std::unique_ptr<ArbolAtspi> arbol;
  std::unique_ptr<AccesibilidadLinux> ax;
  std::unique_ptr<EspacioTrabajoWayland> espacio;
  std::unique_ptr<AccesoAX> acceso;
  std::unique_ptr<CartelesEsc> carteles;
};

TEST_F(CartelesWayland, EscPulsaAhoraNoPorSuAccion) {
  abrirDialogo();
  if (HasFatalFailure()) return;
  auto analisis = carteles->analizarCartel();
  ASSERT_EQ(analisis.decision, DecisionCartel::descartar);
  EXPECT_EQ(ax->nombre(analisis.boton), "Ahora no");
  // The adapter's word on the window makes its top level the dialog.
  auto ventana = ax->ventanaEnfocada(acceso->elementoApp(dialogo->pid(), 1));
  EXPECT_EQ(ax->rol(ventana), RolAX::dialogo);
  EXPECT_FALSE(ax->botonVentanaEn({10, 10}, 1)) << "sin botones por coordenadas";
  analisis = {};
  ventana = {};

  // The front window followed: Esc is decided from memory, its action presses the button.
  ajustes.escCierraCarteles.fijar(true);
  carteles->seguirFrente(bucle);
  adaptador.fijarFrente(FrenteWayland{"zenity", dialogo->pid(), "Actualización", 2, true, true});
  dejarCorrer(CartelesEsc::kAnalisisDeNuevo + 0.2);
  Evento esc;
  esc.tipo = tipo_evento::kTeclaAbajo;
  esc.tecla = KEY_ESC;
  const auto antes = arbol->llamadas();
  EXPECT_EQ(carteles->reglaEsc(esc), Veredicto::tragar);
  EXPECT_EQ(arbol->llamadas(), antes) << "Esc preguntó a la aplicación";
  // The press is the action Esc dispatched, run on the main queue.
  std::optional<int> fin;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fin && std::chrono::steady_clock::now() < limite) {
    dejarCorrer(0.02);
    fin = dialogo->esperarFin(0);
  }
  // zenity answers "no" with status 1.
  EXPECT_EQ(fin, 1);
  EXPECT_EQ(ax->referenciasVivas(), 0);
}

// A window in front that is not the dialog's (another process): not an alert, nothing pressed.
TEST_F(CartelesWayland, OtraVentanaAlFrenteNoEsUnCartel) {
  abrirDialogo();
  if (HasFatalFailure()) return;
  adaptador.fijarFrente(FrenteWayland{"editor", ::getpid(), "Documento", 3});
  EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
  adaptador.fijarFrente(std::nullopt);
  EXPECT_EQ(carteles->analizarCartel().decision, DecisionCartel::ninguna);
  EXPECT_FALSE(dialogo->esperarFin(0.2)) << "el diálogo no debía cerrarse";
}

}  // namespace
}  // namespace tramola::linux_
