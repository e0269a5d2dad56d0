/*
 * Checks the layer between the application and the updater package: when a controller exists, who
 * announces a new version, and how the pending notice appears and goes away. The object under test
 * reads the preferences and the instance data, drives the simulated updater, activates the panel
 * and tells its subscribers about changes. The tests judge it by its state, by the notices counted
 * in `avisos` and by the updater's lines in the log.
 */
#include "app/actualizaciones.h"

#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

class ActualizacionesTest : public ::testing::Test {
 protected:
  // Without a public key no controller would be created, and the tests built on this fixture need
  // one.
  ActualizacionesTest() { e.instancia.clavePublica = "clave"; }

  // Construction waits for this call because the updater starts with it: settings and package
  // state must be in place before.
  Actualizaciones& crear() {
    a_.emplace(e.preferencias, e.instancia, e.actualizador, e.panel, e.registro);
    suscripcion_ = a_->suscribir([this] { ++avisos; });
    return *a_;
  }
  void guardar(const DefinicionAjuste& d, Valor v) {
    // A named value: GCC's sanitizer build misreads a temporary moved into the optional.
    e.preferencias.escribirDesdeFuera(d.clave, v);
  }
  std::vector<std::string> acciones() const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos("actualizador")) r.push_back(ef.campos["accion"]);
    return r;
  }

  // Declared before a_, so it is destroyed after it: the object under test holds on to parts of
  // this desktop.
  sim::Escritorio e;
  int avisos = 0;

 private:
  std::optional<Actualizaciones> a_;
  Suscripcion suscripcion_;
};

TEST_F(ActualizacionesTest, SinClaveOBajoPruebasNoHayControlador) {
  struct Caso {
    const char* nombre;
    std::string clave;
    bool pruebas;
    bool controlador;
  };
  for (const auto& c : {Caso{"copiaDeDesarrollo", "", false, false},
                        Caso{"anfitrionDePruebas", "clave", true, false},
                        Caso{"copiaPublicada", "clave", false, true}}) {
    // A desktop per row, so that activations and log lines start from zero.
    sim::Escritorio escritorio;
    escritorio.instancia.clavePublica = c.clave;
    if (c.pruebas) escritorio.instancia.entorno.insert("XCTestConfigurationFilePath");
    Actualizaciones a(escritorio.preferencias, escritorio.instancia, escritorio.actualizador,
                      escritorio.panel, escritorio.registro);
    EXPECT_EQ(a.hayControlador(), c.controlador) << c.nombre;
    EXPECT_EQ(escritorio.actualizador.hayControlador(), c.controlador) << c.nombre;
    if (c.controlador) continue;
    // Nothing can check and the toggle reads false, whatever the package would say.
    EXPECT_FALSE(a.buscaAutomaticamente()) << c.nombre;
    a.fijarBuscaAutomaticamente(true);
    a.buscarActualizaciones();
    // The panel is activated even when there is no controller to run the check.
    EXPECT_EQ(escritorio.panel.activaciones, 1) << c.nombre;
    EXPECT_EQ(escritorio.bitacora.cantidad("actualizador"), 0u) << c.nombre;
  }
}

// The odd text, with its trailing space, shows that the value is neither trimmed nor parsed. It
// has to be saved before crear(), as the first line comes from the start and the second from the
// check.
TEST_F(ActualizacionesTest, ElFeedDePruebaPasaTalCual) {
  guardar(ajuste::TRFeedPrueba, Valor(std::string("no es una dirección ")));
  crear().buscarActualizaciones();
  auto lineas = e.bitacora.efectos("actualizador");
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0].campos["feed"], "no es una dirección ");
  EXPECT_EQ(lineas[1].campos["feed"], "no es una dirección ");
  EXPECT_EQ(e.panel.activaciones, 1);
}

// The updater shows its own window only when it has the focus and the reminder setting is off; the
// other three combinations leave the version pending in the menu bar.
TEST_F(ActualizacionesTest, QuienMuestraCadaActualizacionProgramada) {
  struct Caso {
    const char* nombre;
    bool enFoco;
    bool recordatorio;  // TRPruebaRecordatorio
    bool pendiente;     // announced in the menu-bar item
  };
  for (const auto& c : {Caso{"enFoco", true, false, false}, Caso{"fueraDeFoco", false, false, true},
                        Caso{"enFocoConRecordatorio", true, true, true},
                        Caso{"fueraDeFocoConRecordatorio", false, true, true}}) {
    sim::Escritorio escritorio;
    escritorio.instancia.clavePublica = "clave";
    const Valor recordatorio(c.recordatorio);
    escritorio.preferencias.escribirDesdeFuera(ajuste::TRPruebaRecordatorio.clave, recordatorio);
    Actualizaciones a(escritorio.preferencias, escritorio.instancia, escritorio.actualizador,
                      escritorio.panel, escritorio.registro);
    escritorio.actualizador.encontrar("2.0", c.enFoco);
    EXPECT_EQ(a.versionPendiente().has_value(), c.pendiente) << c.nombre;
    EXPECT_EQ(escritorio.registro.lineas().at(0),
              c.pendiente ? "Tramola: versión nueva 2.0 (aviso en la barra)"
                          : "Tramola: versión nueva 2.0 (ventana del actualizador)")
        << c.nombre;
  }
}

// Both ways of clearing the notice are covered: version 2.0 goes when the user opens it, which
// raises `avisos` from 1 to 2, and 2.1 goes when the package finishes without the user.
TEST_F(ActualizacionesTest, ElAvisoSeVaCuandoElUsuarioLoAtiendeOElPaqueteTermina) {
  auto& a = crear();
  e.actualizador.encontrar("2.0", false);
  EXPECT_EQ(a.versionPendiente(), "2.0");
  EXPECT_EQ(avisos, 1);
  // Opening it from the menu: the package shows it and reports the user's attention.
  a.buscarActualizaciones();
  EXPECT_EQ(a.versionPendiente(), std::nullopt);
  EXPECT_EQ(avisos, 2);
  e.actualizador.encontrar("2.1", false);
  e.actualizador.terminar();
  EXPECT_EQ(a.versionPendiente(), std::nullopt);
  EXPECT_EQ(acciones(), (std::vector<std::string>{"arrancar", "encontrada", "buscar", "ventana",
                                                  "encontrada", "terminada"}));
}

// The value lives in the package, not in a copy: it is read from there and written back there.
// Setting true twice gives one notice, since the second call changes nothing.
TEST_F(ActualizacionesTest, LaBusquedaAutomaticaEsLaDelPaquete) {
  e.actualizador.automatico = false;
  auto& a = crear();
  EXPECT_FALSE(a.buscaAutomaticamente());
  a.fijarBuscaAutomaticamente(true);
  a.fijarBuscaAutomaticamente(true);
  EXPECT_TRUE(e.actualizador.automatico);
  EXPECT_EQ(avisos, 1);
}

}  // namespace
}  // namespace tramola
