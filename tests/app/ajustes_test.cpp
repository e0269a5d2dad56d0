/*
 * Checks the settings model against simulated backends: what it reads when nothing is stored, what
 * it writes, and when it notifies. The model is built on first use, so a test can fill the
 * preference store beforehand and see how the model loads it. The assertions then compare the
 * model's own answers, the raw values in `e.preferencias` and `avisos`, the number of change
 * notifications received so far.
 */
#include "app/ajustes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class AjustesTest : public ::testing::Test {
 protected:
  // Creates the model on the first call and returns the same one afterwards. The subscription is
  // made after construction, so notifications sent while the model is being built would not be
  // counted.
  Ajustes& modelo() {
    if (!ajustes_) {
      ajustes_ = std::make_unique<Ajustes>(e.preferencias, e.notificaciones, e.archivos,
                                           e.servicios, e.panel, e.registro);
      suscripcion_ = ajustes_->suscribir([this] { ++avisos; });
    }
    return *ajustes_;
  }

  sim::Escritorio e;
  int avisos = 0;

 private:
  // Members are destroyed in reverse order, so the subscription ends before the model it belongs
  // to, and both are gone before `avisos` and the backends in `e`. Reordering these declarations
  // would break that.
  std::unique_ptr<Ajustes> ajustes_;
  Suscripcion suscripcion_;
};

TEST_F(AjustesTest, UnAlmacenNuevoRespondeCadaValorPorOmision) {
  registrarValoresPorOmision(e.preferencias);
  const auto& tabla = valoresPorOmision();
  EXPECT_EQ(tabla.size(), 26u);
  // Boolean settings start as true except for these three, so a new one that starts as false has
  // to be listed here. Any new setting in the table also changes the count above.
  const char* falsos[] = {"command2Arroba", "tapaCerradaDespierta", "bloqMayusSinDemora"};
  for (const auto& [clave, valor] : tabla) {
    EXPECT_EQ(e.preferencias.objeto(clave), valor) << clave;
    if (valor.es<bool>()) {
      bool esFalso = std::find(std::begin(falsos), std::end(falsos), clave) != std::end(falsos);
      EXPECT_EQ(e.preferencias.booleano(clave), !esFalso) << clave;
    }
  }
  EXPECT_EQ(e.preferencias.doble("zonaBrillo"), 0.2);
  EXPECT_EQ(e.preferencias.entero("tapaMinutosBateria"), 15);
  EXPECT_EQ(e.preferencias.entero("tapaMinutosEnchufada"), 60);
  EXPECT_EQ(e.preferencias.entero("tapaBateriaMinima"), 20);
  // 786432 is 0xC0000, the stored mask for Control + Option.
  EXPECT_EQ(e.preferencias.entero("atajosVentanasTeclas"), 786432);
  EXPECT_EQ(e.preferencias.texto("carpetaUltimaDescarga"), "");
  EXPECT_EQ(e.preferencias.arreglo("atajosArchivos"), Arreglo{});
  EXPECT_EQ(e.preferencias.diccionario("teclasF"), Diccionario{});
  // Keys that are never registered read as absent.
  for (const char* clave : {"yaRegistroArranque", "yaAbrioAjustes", "TRSinMotor", "TRFeedPrueba",
                            "TRPruebaRecordatorio", "bloqMayusCambiado"}) {
    EXPECT_FALSE(e.preferencias.objeto(clave)) << clave;
  }
}

TEST_F(AjustesTest, LasPropiedadesDanLosMismosValoresAntesDelRegistro) {
  // This test does not call `registrarValoresPorOmision`, so the properties have to give the same
  // defaults as the table without its help.
  auto& a = modelo();
  EXPECT_TRUE(a.clickMedio.valor());
  EXPECT_FALSE(a.command2Arroba.valor());
  EXPECT_EQ(a.zonaBrillo.valor(), 0.2);
  EXPECT_EQ(a.carpetaUltimaDescarga.valor(), "");
  EXPECT_EQ(a.tapaMinutosEnchufada.valor(), 60);
  EXPECT_EQ(a.atajosVentanasTeclas.valor(), 786432);
}

TEST_F(AjustesTest, EscribirGuardaEnElActoYAvisaSoloCuandoCambia) {
  registrarValoresPorOmision(e.preferencias);
  auto& a = modelo();
  // The property `brillo` is stored under another name, `gestoBrillo`. The store is read right
  // after the call, with no queue drained in between, so the write has to be immediate.
  a.brillo.fijar(false);
  EXPECT_EQ(e.preferencias.objeto("gestoBrillo"), Valor(false));
  EXPECT_EQ(avisos, 1);
  // Setting the same value again leaves the count at 1. The minutes then bring it to 2 and the
  // outside edit of `zonaBrillo` to 3; `TRSinMotor` adds nothing, and `TRVistaGeneral` makes it 4.
  a.brillo.fijar(false);
  EXPECT_EQ(avisos, 1);
  a.tapaMinutosBateria.fijar(30);
  EXPECT_EQ(e.preferencias.objeto("tapaMinutosBateria"), Valor(30));
  EXPECT_EQ(avisos, 2);
  // Edits made elsewhere reach the views too; unrelated keys do not.
  e.preferencias.escribirDesdeFuera("zonaBrillo", 0.35);
  EXPECT_EQ(a.zonaBrillo.valor(), 0.35);
  EXPECT_EQ(avisos, 3);
  e.preferencias.escribirDesdeFuera("TRSinMotor", true);
  EXPECT_EQ(avisos, 3);
  // The overview's command, set by hand, decides whether the rows that open it act.
  e.preferencias.escribirDesdeFuera("TRVistaGeneral", std::string("vista --todo"));
  EXPECT_EQ(avisos, 4);
}

TEST_F(AjustesTest, UrlCarpetaDescarga) {
  auto& a = modelo();
  EXPECT_EQ(a.urlCarpetaDescarga(), (UrlArchivo{"/Users/usuario/Downloads", true}));
  // The tilde is expanded to the home folder in `ruta`, while `texto()` adds percent-encoding and
  // the closing slash of a folder, so "Mis Bajadas" turns into "Mis%20Bajadas/".
  a.carpetaUltimaDescarga.fijar("~/Mis Bajadas");
  auto url = a.urlCarpetaDescarga();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->ruta, "/Users/usuario/Mis Bajadas");
  EXPECT_EQ(url->texto(), "file:///Users/usuario/Mis%20Bajadas/");
  a.carpetaUltimaDescarga.fijar("");
  // With no folder chosen and no system downloads folder to fall back on, there is no URL to
  // return.
  e.archivos.descargas.reset();
  EXPECT_FALSE(a.urlCarpetaDescarga());
}

TEST_F(AjustesTest, ElegirCarpetaDescarga) {
  auto& a = modelo();
  // The simulated panel answers with what `respuesta` holds, so it is set before the call.
  e.panel.respuesta = "/Volumes/Disco/Bajadas";
  a.elegirCarpetaDescarga();
  EXPECT_EQ(e.panel.activaciones, 1);
  ASSERT_TRUE(e.panel.ultimoPedido);
  EXPECT_EQ(e.panel.ultimoPedido->boton, "Elegir");
  EXPECT_EQ(e.panel.ultimoPedido->mensaje, "¿De qué carpeta copia ⌃⌥D el último archivo?");
  EXPECT_EQ(e.panel.ultimoPedido->carpetaInicial, "/Users/usuario/Downloads");
  EXPECT_EQ(a.carpetaUltimaDescarga.valor(), "/Volumes/Disco/Bajadas");

  e.panel.respuesta.reset();  // cancelled
  a.elegirCarpetaDescarga();
  // The panel opens at the folder in force, now the one chosen above, and cancelling leaves the
  // setting as it was.
  EXPECT_EQ(e.panel.ultimoPedido->carpetaInicial, "/Volumes/Disco/Bajadas");
  EXPECT_EQ(a.carpetaUltimaDescarga.valor(), "/Volumes/Disco/Bajadas");
}

TEST_F(AjustesTest, CargarYAsignarTeclasF) {
  // Stored before `modelo()` builds the model, which reads it then. Only "3" is shown: "abc" is
  // not a key number and "4" names no application.
  e.preferencias.cargarGuardados(
      {{"teclasF", Diccionario{{"3", "com.apple.Safari"}, {"abc", "com.apple.Mail"}, {"4", ""}}}});
  auto& a = modelo();
  EXPECT_THAT(a.teclasF(), ElementsAre(Pair(3, AppAsignada{"com.apple.Safari"})));

  // The assignment edits the stored dictionary and does not rebuild it from the filtered map, so
  // "abc" survives the write although `teclasF()` leaves it out.
  a.asignarTeclaF(4, "com.apple.Notes");
  EXPECT_EQ(e.preferencias.objeto("teclasF"),
            Valor(Diccionario{
                {"3", "com.apple.Safari"}, {"abc", "com.apple.Mail"}, {"4", "com.apple.Notes"}}));
  EXPECT_THAT(a.teclasF(), ElementsAre(Pair(3, AppAsignada{"com.apple.Safari"}),
                                       Pair(4, AppAsignada{"com.apple.Notes"})));
  int antes = avisos;
  a.asignarTeclaF(9, std::nullopt);  // nothing to clear: rewritten unchanged, reloaded
  // The log proves that a write took place; since the value is the same, `avisos` does not move.
  EXPECT_EQ(e.bitacora.efectos("ajuste").back().campos["clave"], "teclasF");
  EXPECT_EQ(a.teclasF().size(), 2u);
  EXPECT_EQ(avisos, antes);
}

TEST_F(AjustesTest, TeclasFDeFormaIncorrectaSeLeenVaciasYLaSiguienteAsignacionLasReemplaza) {
  // One value of the wrong type spoils the whole dictionary: the 7 under "5" makes the valid
  // Safari entry unreadable too. The next assignment starts from empty, so Safari is then gone
  // from the store.
  e.preferencias.cargarGuardados({{"teclasF", Diccionario{{"3", "com.apple.Safari"}, {"5", 7}}}});
  auto& a = modelo();
  EXPECT_TRUE(a.teclasF().empty());
  a.asignarTeclaF(1, "com.apple.Terminal");
  EXPECT_EQ(e.preferencias.objeto("teclasF"), Valor(Diccionario{{"1", "com.apple.Terminal"}}));
  // The copy is not refreshed by edits made elsewhere.
  e.preferencias.escribirDesdeFuera("teclasF", Diccionario{{"2", "com.apple.Mail"}});
  // The store now holds only key 2, but the model keeps answering with key 1 until `cargarTeclasF`
  // reads it again.
  EXPECT_EQ(a.teclasF().count(1), 1u);
  a.cargarTeclasF();
  EXPECT_THAT(a.teclasF(), ElementsAre(Pair(2, AppAsignada{"com.apple.Mail"})));
}

TEST_F(AjustesTest, CambiarArranque) {
  auto& a = modelo();
  EXPECT_FALSE(a.arrancaAlIniciarSesion());
  a.cambiarArranque(true);
  EXPECT_TRUE(a.arrancaAlIniciarSesion());
  EXPECT_EQ(avisos, 1);

  e.servicios.falloArranque = "Operación no permitida";
  a.cambiarArranque(false);
  EXPECT_TRUE(a.arrancaAlIniciarSesion());  // the platform's actual state
  // A failed change notifies as well, so views can go back to showing the actual state.
  EXPECT_EQ(avisos, 2);
  EXPECT_THAT(e.registro.lineas(),
              ElementsAre("Tramola: no se pudo cambiar el arranque al iniciar sesión: "
                          "Operación no permitida"));
}

}  // namespace
}  // namespace tramola
