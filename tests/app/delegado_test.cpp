/*
 * Checks what a Delegado does at launch and at exit, and how a whole Aplicacion ties the menu-bar
 * item to it, over a simulated desktop. Everything is read back from the desktop's transcript,
 * e.bitacora, and from the state of the simulated interface. A test first prepares the permission,
 * the running apps or the stored settings and then launches, since these decide the path the
 * launch takes. Its result tells whether the start went ahead: false with another copy running or
 * under a test host.
 */
#include "app/delegado.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "backends/sim/escritorio.h"
#include "escenario/interfaz_sim.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;

// The delegate over the simulated desktop, with each step of the other subsystems recorded in
// the same transcript as the log lines, windows and settings, so that the order shows.
class DelegadoTest : public ::testing::Test {
 protected:
  // Built on the first call, so a test can prepare e before that; later calls return the same
  // object and ignore their argument. With no pedirALaOtra the step stays empty, and a second copy
  // ends in the alert.
  Delegado& delegado(std::function<bool()> pedirALaOtra = {}) {
    if (!delegado_) {
      // The inner lambda keeps its own copy of nombre, because it runs long after the call to paso
      // and its argument are gone.
      auto paso = [this](std::string nombre) {
        return [this, nombre] { e.bitacora.anotar(e.t(), "paso", {{"nombre", nombre}}); };
      };
      PasosArranque pasos{
          .arrancarMotor = paso("arrancarMotor"),
          .detenerMotor = paso("detenerMotor"),
          .iniciarBloqMayus = paso("iniciarBloqMayus"),
          .actualizarTapa = paso("actualizarTapa"),
          .crearActualizaciones = paso("crearActualizaciones"),
          .cambiarArranque =
              [this](bool activo) {
                e.bitacora.anotar(e.t(), "paso",
                                  {{"nombre", "cambiarArranque"}, {"activo", activo}});
              },
          .abrirAjustesDeLaOtraCopia = std::move(pedirALaOtra),
      };
      delegado_ = std::make_unique<Delegado>(e.preferencias, e.instancia, e.permisoAccesibilidad,
                                             e.registro, ui, std::move(pasos));
    }
    return *delegado_;
  }

  // What happened, one short text per effect, in order.
  std::vector<std::string> sucesos() const {
    // Effects of other kinds, such as "barra", are left out; a test that cares about them has to
    // ask e.bitacora for them by kind.
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos()) {
      if (ef.que == "paso") r.push_back(ef.campos["nombre"]);
      if (ef.que == "log") r.push_back(ef.campos["texto"]);
      if (ef.que == "ajuste") r.push_back("ajuste " + ef.campos["clave"].get<std::string>());
      if (ef.que == "ventana") r.push_back("ventana " + ef.campos["accion"].get<std::string>());
      if (ef.que == "alerta") r.push_back("alerta " + ef.campos["mensaje"].get<std::string>());
      if (ef.que == "terminar") r.push_back("terminar");
    }
    return r;
  }

  void otraApp(std::int32_t pid, std::optional<std::string> bundle) {
    sim::AppSim app;
    app.app = AppEnEjecucion{pid, std::move(bundle), "Otra"};
    e.espacio.agregarApp(std::move(app));
  }

  sim::Escritorio e;
  escenario::InterfazSim ui{e.reloj, e.bitacora, e.pantallas};

 private:
  // Declared last so that it is destroyed before e and ui, which it was built over.
  std::unique_ptr<Delegado> delegado_;
};

// The exact list fixes the order: the subsystems start before the launch is logged, the flag
// yaRegistroArranque is stored before the login item is changed, and the window comes last. With x
// 490 and width 460, y 270 and height 360, the window's centre is (720, 450).
TEST_F(DelegadoTest, PrimerArranqueSinPermisoRegistraElArranqueYPideElPermiso) {
  e.eventos.permiso.desde = std::nullopt;
  EXPECT_TRUE(delegado().alTerminarDeArrancar());
  EXPECT_THAT(
      sucesos(),
      ElementsAre("arrancarMotor", "iniciarBloqMayus", "actualizarTapa", "crearActualizaciones",
                  "Tramola: arrancó (permiso: no)", "ajuste yaRegistroArranque", "cambiarArranque",
                  "ventana crear", "ventana mostrar",
                  "Tramola: ventana \"Permiso de Accesibilidad\" (490.0, 270.0, 460.0, "
                  "360.0) visible=true"));
  EXPECT_TRUE(e.preferencias.booleano(ajuste::yaRegistroArranque.clave));
  EXPECT_TRUE(ui.visible(TipoVentana::permiso));
  EXPECT_FALSE(ui.visible(TipoVentana::ajustes));
}

// The simulated desktop has the permission unless a test says otherwise. The first launch stores
// yaAbrioAjustes and opens the window; the second finds the flag in the same store and opens none.
TEST_F(DelegadoTest, PrimerArranqueConPermisoAbreLosAjustesYElSiguienteNada) {
  EXPECT_TRUE(delegado().alTerminarDeArrancar());
  auto primero = sucesos();
  EXPECT_THAT(
      std::vector(primero.end() - 4, primero.end()),
      ElementsAre("ajuste yaAbrioAjustes", "ventana crear", "ventana mostrar",
                  "Tramola: ventana \"Tramola\" (460.0, 170.0, 520.0, 560.0) visible=true"));
  EXPECT_TRUE(e.preferencias.booleano(ajuste::yaAbrioAjustes.clave));

  // The next launch, on the same store: no window, no second registration of the login item.
  escenario::InterfazSim otraUi{e.reloj, e.bitacora, e.pantallas};
  std::size_t antes = e.bitacora.efectos().size();
  // The steps are given by position, with cambiarArranque sixth. The first five do nothing and so
  // leave no trace, while the sixth fails the test if the login item is registered again.
  Delegado siguiente(e.preferencias, e.instancia, e.permisoAccesibilidad, e.registro, otraUi,
                     PasosArranque{[] {}, [] {}, [] {}, [] {}, [] {}, [](bool) { FAIL(); }});
  EXPECT_TRUE(siguiente.alTerminarDeArrancar());
  auto efectos = e.bitacora.efectos();
  ASSERT_EQ(efectos.size(), antes + 1);
  EXPECT_EQ(efectos.back().campos["texto"], "Tramola: arrancó (permiso: sí)");
}

// The identifier is compared whole and with its case: com.belmoro.tramola counts as a copy,
// com.Belmoro.tramola does not, and neither does an app without an identifier.
TEST_F(DelegadoTest, OtraCopiaCierraEstaSinTocarNingunAjuste) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> bundle;
    bool otra;
  };
  const Caso casos[] = {
      {"versionAnterior", "com.belmoro.tramola", true},
      {"mismaVersion", "com.quorvane.Tramola", true},
      {"otraApp", "com.apple.Safari", false},
      {"sinIdentificador", std::nullopt, false},
      {"mayusculasDistintas", "com.Belmoro.tramola", false},
  };
  for (const auto& c : casos) {
    sim::Escritorio escritorio;
    sim::AppSim app;
    app.app = AppEnEjecucion{400, c.bundle, "Otra"};
    escritorio.espacio.agregarApp(std::move(app));
    EXPECT_EQ(hayOtraCopia(escritorio.instancia), c.otra) << c.nombre;
  }

  otraApp(400, "com.belmoro.tramola");
  EXPECT_FALSE(delegado().alTerminarDeArrancar());
  // This is the whole list: the search for copies comes before the first step, so neither the
  // engine nor the login item is touched.
  EXPECT_THAT(sucesos(), ElementsAre("alerta Tramola ya está corriendo", "terminar"));
  auto alerta = e.bitacora.efectos("alerta").at(0).campos;
  EXPECT_EQ(alerta["informativo"],
            "Hay otra copia de Tramola abierta. Cerrala antes de abrir esta.");
  // Only the volatile registration of defaults happened.
  EXPECT_FALSE(e.preferencias.objeto(ajuste::yaRegistroArranque.clave));
}

// Where the running copy can be asked, it shows its settings window and this copy ends without
// an alert; the alert only when it did not answer.
TEST_F(DelegadoTest, OtraCopiaQueContestaAbreSusAjustesEnLugarDeLaAlerta) {
  otraApp(400, "com.quorvane.Tramola");
  int pedidos = 0;
  // The increment both counts the request and, being above zero, answers yes; 1 afterwards shows
  // that the running copy is asked once.
  EXPECT_FALSE(delegado([&] { return ++pedidos > 0; }).alTerminarDeArrancar());
  EXPECT_EQ(pedidos, 1);
  EXPECT_TRUE(delegado().cedioALaOtraCopia());
  EXPECT_THAT(sucesos(),
              ElementsAre("Tramola: ya hay una copia corriendo; se abrieron sus ajustes en lugar "
                          "de arrancar otra",
                          "terminar"));

  sim::Escritorio otro;
  escenario::InterfazSim otraUi{otro.reloj, otro.bitacora, otro.pantallas};
  sim::AppSim app;
  app.app = AppEnEjecucion{400, "com.quorvane.Tramola", "Otra"};
  otro.espacio.agregarApp(std::move(app));
  PasosArranque pasos{[] {}, [] {}, [] {}, [] {}, [] {}, [](bool) {}, [] { return false; }};
  Delegado callada(otro.preferencias, otro.instancia, otro.permisoAccesibilidad, otro.registro,
                   otraUi, std::move(pasos));
  callada.usarInformeOtraCopia("Cerrala de otra forma.");
  EXPECT_FALSE(callada.alTerminarDeArrancar());
  EXPECT_FALSE(callada.cedioALaOtraCopia());
  ASSERT_EQ(otro.bitacora.cantidad("alerta"), 1u);
  EXPECT_EQ(otro.bitacora.efectos("alerta").at(0).campos["informativo"], "Cerrala de otra forma.");
}

TEST_F(DelegadoTest, SinMotorNoMiraOtrasCopiasNiArrancaElMotor) {
  // Loaded as a value already stored, which leaves no effect in the transcript, so the list below
  // begins with the launch itself.
  e.preferencias.cargarGuardados({{std::string(ajuste::TRSinMotor.clave), Valor(true)}});
  otraApp(400, "com.quorvane.Tramola");
  EXPECT_TRUE(delegado().alTerminarDeArrancar());
  auto s = sucesos();
  EXPECT_THAT(std::vector(s.begin(), s.begin() + 3),
              ElementsAre("iniciarBloqMayus", "actualizarTapa", "crearActualizaciones"));
  EXPECT_EQ(e.bitacora.cantidad("alerta"), 0u);
}

TEST_F(DelegadoTest, BajoUnAnfitrionDePruebasSoloRegistraLosValoresPorOmision) {
  // This variable in the environment marks a process that hosts tests. The launch then stops after
  // registering the defaults, which is why gestoClickMedio reads true below although no test step
  // stored it.
  e.instancia.entorno.insert("XCTestConfigurationFilePath");
  e.eventos.permiso.desde = std::nullopt;
  EXPECT_FALSE(delegado().alTerminarDeArrancar());
  EXPECT_THAT(sucesos(), ElementsAre());
  EXPECT_TRUE(e.preferencias.booleano(ajuste::gestoClickMedio.clave));
}

// Closing hides the window without discarding it, so the second request shows the same one: 1
// window created, but 2 settings writes and 2 log lines, one per request.
TEST_F(DelegadoTest, AjustesDosVecesEsLaMismaVentanaYMarcaLaBanderaDosVeces) {
  delegado().mostrarVentanaAjustes();
  ui.cerrarVentana(TipoVentana::ajustes);
  delegado().mostrarVentanaAjustes();
  EXPECT_EQ(ui.creadas(TipoVentana::ajustes), 1);
  EXPECT_TRUE(ui.visible(TipoVentana::ajustes));
  EXPECT_EQ(e.bitacora.cantidad("ajuste"), 2u);
  EXPECT_EQ(e.registro.lineas().size(), 2u);
}

TEST_F(DelegadoTest, AlTerminarSoloSeDetieneElMotor) {
  delegado().alTerminar();
  EXPECT_THAT(sucesos(), ElementsAre("detenerMotor"));
}

// Whole numbers gain a .0 (460 becomes 460.0), others keep the fewest digits that give the value
// back (0.1), and a number in exponent form, 1e+21, gets no decimal.
TEST(LineaVentanaTest, NumerosEnSuFormaMasCortaConAlMenosUnDecimal) {
  EXPECT_EQ(lineaVentana("T", {{460, 270.5, 0.1, 1e21}, false}),
            "Tramola: ventana \"T\" (460.0, 270.5, 0.1, 1e+21) visible=false");
  EXPECT_EQ(lineaVentana("T", {{-3, 0, 520, 560}, true}),
            "Tramola: ventana \"T\" (-3.0, 0.0, 520.0, 560.0) visible=true");
}

// The whole shell over one platform: the menu-bar item follows the shared models and its rows
// reach the delegate and the updates.
class TramolaAppTest : public ::testing::Test {
 protected:
  // The order matters: ui uses the desktop's clock, transcript and screens, and app its platform,
  // so e is built first and destroyed last.
  sim::Escritorio e;
  escenario::InterfazSim ui{e.reloj, e.bitacora, e.pantallas};
  Aplicacion app{e.plataforma()};
};

// The permission arrives at 3.0 and a poll sees it at 4.0. Ten seconds leave two bar effects, the
// one from the launch and the one for the change, so polls that find nothing new do not redraw the
// item.
TEST_F(TramolaAppTest, LaBarraSigueAlPermisoSoloCuandoCambia) {
  e.eventos.permiso.desde = 3.0;
  ASSERT_TRUE(app.arrancarApp(ui));
  EXPECT_EQ(ui.barra().icono, "hand.raised.slash");
  e.avanzar(10);
  auto barras = e.bitacora.efectos("barra");
  ASSERT_EQ(barras.size(), 2u);
  EXPECT_EQ(barras[1].t, 4.0);
  EXPECT_EQ(barras[1].campos["icono"], "hand.draw");
  // The permission window stays open and switches by itself; it is not closed.
  EXPECT_TRUE(ui.visible(TipoVentana::permiso));
}

// The permission is named as the running system names it: the menu row, the item's hover text
// while it is missing, and the window's title.
TEST_F(TramolaAppTest, ElPermisoSeNombraConLosTextosDelSistema) {
  e.eventos.permiso.desde = 3.0;
  app.textos.filaMenuPermiso = "Dar permiso para leer el touchpad…";
  app.textos.ayudaSinPermiso = "Falta el permiso";
  app.textos.tituloPermiso = "Permiso para leer el touchpad";
  ASSERT_TRUE(app.arrancarApp(ui));
  const auto& barra = ui.barra();
  EXPECT_EQ(barra.ayuda, "Falta el permiso");
  auto fila = std::find_if(barra.menu.begin(), barra.menu.end(), [](const FilaMenu& f) {
    return f.accion == AccionMenu::mostrarVentanaPermiso;
  });
  ASSERT_NE(fila, barra.menu.end());
  EXPECT_EQ(fila->texto, "Dar permiso para leer el touchpad…");
  // The title is read from the window's log line; matching just its beginning leaves position and
  // size out of the test.
  bool titulada = false;
  for (const auto& ef : e.bitacora.efectos("log")) {
    titulada = titulada || ef.campos["texto"].get<std::string>().starts_with(
                               "Tramola: ventana \"Permiso para leer el touchpad\"");
  }
  EXPECT_TRUE(titulada);
  e.avanzar(10);
  EXPECT_EQ(ui.barra().ayuda, "");  // granted: the application's name
}

// Where a command grants the permission, the hover text gives it, as the windows do.
TEST_F(TramolaAppTest, LaAyudaDelIconoDaLaOrdenQueDaElPermiso) {
  e.eventos.permiso.desde = std::nullopt;
  e.permisoAccesibilidad.ordenQueLoDa = "sudo usermod -aG input ana";
  app.textos.ayudaSinPermiso = "Falta el permiso";
  app.textos.ayudaSinPermisoConOrden = "Falta el permiso: %@";
  ASSERT_TRUE(app.arrancarApp(ui));
  EXPECT_EQ(ui.barra().ayuda, "Falta el permiso: sudo usermod -aG input ana");
}

TEST_F(TramolaAppTest, LasFilasLlevanASusAcciones) {
  ASSERT_TRUE(app.arrancarApp(ui));
  // The first launch with the permission opens the settings by itself; closing that window makes
  // the visibility check further down depend on the menu row.
  ui.cerrarVentana(TipoVentana::ajustes);
  // Without an update controller the row is disabled and does nothing.
  app.tramolaApp()->elegir(AccionMenu::buscarActualizaciones);
  EXPECT_EQ(e.panel.activaciones, 0);
  // The permission is there: its row is not, and choosing it does nothing.
  app.tramolaApp()->elegir(AccionMenu::mostrarVentanaPermiso);
  EXPECT_EQ(ui.creadas(TipoVentana::permiso), 0);
  app.tramolaApp()->elegir(AccionMenu::mostrarVentanaAjustes);
  EXPECT_TRUE(ui.visible(TipoVentana::ajustes));
  app.tramolaApp()->elegir(AccionMenu::salir);
  EXPECT_TRUE(ui.terminada());
}

}  // namespace
}  // namespace tramola
