// The Linux platform in a session without X11, over a Wayland desktop's adapter (a stand-in).
#include <gtest/gtest.h>

#include "backends/linux/plataforma_linux.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::VariableEntorno;

// Builds the platform with a private session bus and, when asked, a fake adapter in the wlroots
// slot. A skip or a fatal failure in SetUp keeps the test's body from running.
class PlataformaWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::BusPrivado::kDbusDaemon)) GTEST_SKIP() << "falta dbus-daemon";
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "dbus-daemon no arrancó";
    // A session bus where neither GNOME Shell nor KWin answers: no overview but the adapter's.
    sesion.emplace("DBUS_SESSION_BUS_ADDRESS", bus->direccion());
  }
  // With `conAdaptador` false the three factories stay empty, so the platform finds no adapter to
  // build and `falso` stays null.
  std::unique_ptr<PlataformaLinux> crear(bool conAdaptador) {
    FabricasEscritorio f{.gnome = {}, .kwin = {}, .wlroots = {}};
    if (conAdaptador) {
      f.wlroots = [this](std::string&) -> std::unique_ptr<EscritorioWayland> {
        auto e = std::make_unique<prueba::EscritorioFalso>();
        // The platform receives the ownership; `falso` only borrows, to drive the fake and read
        // its counters, and must not be used once the platform is gone.
        falso = e.get();
        return e;
      };
    }
    return PlataformaLinux::crearSinX11({"TRVistaGeneral", "TRVentanasApp"}, f);
  }

  // The order matters: `config` takes its value from `tmp`, and members are destroyed in reverse,
  // so `sesion` goes before the bus whose address it holds.
  posix::prueba::CarpetaTemporal tmp;
  VariableEntorno config{"XDG_CONFIG_HOME", tmp.ruta()};
  VariableEntorno escritorio{"XDG_CURRENT_DESKTOP", "sway"};
  VariableEntorno sinX{"DISPLAY", std::nullopt};
  std::optional<prueba::BusPrivado> bus;
  std::optional<VariableEntorno> sesion;
  prueba::EscritorioFalso* falso = nullptr;
};

TEST_F(PlataformaWaylandTest, VentanasPantallasPortapapelesYFrenteSonDelAdaptador) {
  auto p = crear(true);
  ASSERT_TRUE(p->escritorioWayland);
  ASSERT_NE(falso, nullptr);
  Plataforma pl = p->plataforma();
  // Compared as base pointers: the fake has several interfaces as bases, and each may sit at a
  // different address within the one object.
  EXPECT_EQ(&pl.ventanas, static_cast<Ventanas*>(falso));
  EXPECT_EQ(&pl.pantallas, static_cast<Pantallas*>(falso));
  EXPECT_EQ(&pl.portapapeles, static_cast<Portapapeles*>(falso));
  EXPECT_NE(dynamic_cast<AccesibilidadLinux*>(&pl.accesibilidad), nullptr);
  EXPECT_NE(dynamic_cast<PanelesAvisoNotificacion*>(&pl.panelesAviso), nullptr);

  // The fake starts with no window at the front; the answer must change on the same `pl`, without
  // building it again.
  EXPECT_FALSE(pl.espacio.hayVentanaAlFrente());
  falso->fijarFrente(FrenteWayland{"no-instalada", 42, "Cartel", 7});
  EXPECT_TRUE(pl.espacio.hayVentanaAlFrente());
  // Fatal, since the next line dereferences it.
  ASSERT_TRUE(pl.espacio.appDelFrente());
  EXPECT_EQ(pl.espacio.appDelFrente()->pid, 42);

  // sway has no overview of its own: the adapter's, and only while it has one.
  EXPECT_EQ(pl.intenciones.impedimento(Intencion::vistaGeneral), Impedimento::ninguno);
  pl.intenciones.mostrarVistaGeneral();
  pl.intenciones.mostrarLanzador();
  // The overview and the launcher both end in the adapter's one overview counter: one call each, 1
  // + 1 = 2.
  EXPECT_EQ(falso->vistas, 2);
  // Set after the platform was built, so the impediment has to be looked up at each question. The
  // next request must not reach the adapter either: the counter stays at 2.
  falso->impedimentos[FacilidadWayland::vistaGeneral] = "sway no tiene vista de ventanas";
  EXPECT_EQ(pl.intenciones.impedimento(Intencion::vistaGeneral), Impedimento::sinVista);
  pl.intenciones.mostrarVistaGeneral();
  EXPECT_EQ(falso->vistas, 2);

  EXPECT_EQ(p->impedimentoWayland(FacilidadWayland::portapapeles), std::nullopt);
  // The adapter's own text comes through unchanged, where the overview's reason above became an
  // enum value.
  falso->impedimentos[FacilidadWayland::portapapeles] = "sin data-control";
  EXPECT_EQ(p->impedimentoWayland(FacilidadWayland::portapapeles), "sin data-control");
  p->conectarAlBucle();
  EXPECT_EQ(falso->conexiones, 1);
}

// Without an adapter the platform is still built: its questions answer with nothing or an
// impediment instead of failing.
TEST_F(PlataformaWaylandTest, SinAdaptadorCadaFacilidadDiceElPorque) {
  auto p = crear(false);
  EXPECT_FALSE(p->escritorioWayland);
  Plataforma pl = p->plataforma();
  EXPECT_FALSE(pl.espacio.appDelFrente());
  EXPECT_EQ(pl.intenciones.impedimento(Intencion::vistaGeneral), Impedimento::sinVista);
  for (auto f : {FacilidadWayland::frente, FacilidadWayland::ventanas,
                 FacilidadWayland::portapapeles, FacilidadWayland::vistaGeneral}) {
    auto i = p->impedimentoWayland(f);
    ASSERT_TRUE(i);
    // Each reason has to name the desktop found in the environment, here the value the fixture
    // set, so that whoever reads it knows which session was not supported.
    EXPECT_NE(i->find("XDG_CURRENT_DESKTOP=sway"), std::string::npos) << *i;
  }
  // The notices are the desktop's notifications all the same.
  EXPECT_NE(dynamic_cast<PanelesAvisoNotificacion*>(&pl.panelesAviso), nullptr);
}

}  // namespace
}  // namespace tramola::linux_
