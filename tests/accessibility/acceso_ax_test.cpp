#include "accessibility/acceso_ax.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "banco_ax.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AccesoAXTest : public prueba::BancoAX {};

TEST_F(AccesoAXTest, LasLecturasTipadasDanSuOmisionAnteOtroTipoOSinValor) {
  montar(R"({"apps": [{"pid": 10, "ventanas": [
      {"id": "v", "habilitado": true, "titulo": "Hola", "hijos": [],
       "atributos": {"AXModal": 1, "AXMain": "sí", "AXFocused": false}}]}]})");
  auto v = e.accesibilidad.elementoPorId("v");
  const struct {
    const char* atributo;
    bool omision;
    bool esperado;
  } booleanos[] = {
      {"AXEnabled", false, true}, {"AXFocused", true, false},
      {"AXModal", false, false},  {"AXModal", true, true},  // a number is no boolean
      {"AXMain", false, false},   {"AXNoExiste", true, true},
  };
  for (const auto& c : booleanos) {
    EXPECT_EQ(ax.leerBooleanoAX(v, c.atributo, c.omision), c.esperado)
        << c.atributo << " omision " << c.omision;
  }
  EXPECT_EQ(ax.leerTextoAX(v, "AXTitle"), "Hola");
  EXPECT_EQ(ax.leerTextoAX(v, "AXChildren"), std::nullopt);  // an array, released
  EXPECT_EQ(ax.leerTextoAX(v, "AXModal"), std::nullopt);
  EXPECT_EQ(ax.leerTextoAX(v, "AXNoExiste"), std::nullopt);
  EXPECT_EQ(e.t(), 0);  // a fast application costs no time

  // Without the permission nothing can be read.
  e.eventos.permiso.desde.reset();
  EXPECT_EQ(ax.leerTextoAX(v, "AXTitle"), std::nullopt);
  EXPECT_TRUE(ax.leerBooleanoAX(v, "AXFocused", true));
}

TEST_F(AccesoAXTest, UnElementoLentoEsperaSuDemoraOElTiempoDeEsperaDeLaReferencia) {
  montar(R"({"apps": [{"pid": 10, "ventanas": [
      {"id": "lenta", "demora": 1, "habilitado": false, "titulo": "Tarde"}]}]})");
  auto lenta = e.accesibilidad.elementoPorId("lenta");
  // The platform's default timeout is longer than the delay: the answer comes, late.
  EXPECT_FALSE(ax.leerBooleanoAX(lenta, "AXEnabled", true));
  EXPECT_DOUBLE_EQ(e.t(), 1.0);
  // A shorter timeout gives up when it runs out: an unreadable attribute.
  e.accesibilidad.fijarTiempoEspera(lenta, 0.25f);
  EXPECT_TRUE(ax.leerBooleanoAX(lenta, "AXEnabled", true));
  EXPECT_EQ(ax.leerTextoAX(lenta, "AXTitle"), std::nullopt);
  EXPECT_DOUBLE_EQ(e.t(), 1.5);
  // The timeout belongs to that reference only.
  EXPECT_EQ(ax.leerTextoAX(e.accesibilidad.elementoPorId("lenta"), "AXTitle"), "Tarde");
}

// A menu bar whose first menu hides "x" four levels down, while its next sibling carries "x"
// at the top.
constexpr const char* kMenuHondo = R"({"apps": [{"pid": 10, "menu": [
  {"id": "archivo", "hijos": [{"id": "menu-archivo", "hijos": [
    {"id": "nuevo", "identificador": "nuevo:"},
    {"id": "reciente", "hijos": [{"id": "submenu", "hijos": [
      {"id": "nivel4", "identificador": "x", "hijos": [
        {"id": "nivel5", "identificador": "hondo:"}]}]}]}]}]},
  {"id": "ventana", "identificador": "x"}]}]})";

TEST_F(AccesoAXTest, LaBusquedaPorIdentificadorVaEnProfundidadHastaCuatroNiveles) {
  montar(kMenuHondo);
  auto barra = ax.copiarElemento(ax.elementoApp(10, 0.5f), "AXMenuBar");
  ASSERT_TRUE(barra);
  auto buscar = [&](const char* id) {
    return e.accesibilidad.idDe(ax.buscarPorIdentificador(barra, id, 0));
  };
  EXPECT_EQ(buscar("nuevo:"), "nuevo");
  EXPECT_EQ(buscar("x"), "nivel4");  // depth first: the deep one under the earlier sibling
  EXPECT_EQ(buscar("hondo:"), "");   // depth 5
  EXPECT_EQ(buscar("X"), "");        // case counts
  EXPECT_EQ(buscar("NUEVO:"), "");
  // Started lower, the same item is within reach.
  EXPECT_EQ(e.accesibilidad.idDe(
                ax.buscarPorIdentificador(e.accesibilidad.elementoPorId("reciente"), "hondo:", 2)),
            "nivel5");
}

TEST_F(AccesoAXTest, PulsarItemMenuSoloPulsaUnItemHabilitadoYDiceSiLaPulsacionAnduvo) {
  montar(R"({"apps": [
      {"pid": 10, "menu": [{"id": "ventana", "hijos": [{"id": "menu", "hijos": [
        {"id": "izq", "identificador": "_tileLeft:", "habilitado": true},
        {"id": "der", "identificador": "_tileRight:", "habilitado": false},
        {"id": "zoom", "identificador": "_zoomLeft:"},
        {"id": "roto", "identificador": "_zoomRight:", "rechaza": ["AXPress"]}]}]}]},
      {"pid": 20, "ventanas": []}]})");
  EXPECT_TRUE(ax.pulsarItemMenu(10, "_tileLeft:"));
  EXPECT_FALSE(ax.pulsarItemMenu(10, "_tileRight:"));
  EXPECT_TRUE(ax.pulsarItemMenu(10, "_zoomLeft:"));  // an unreadable enabled state counts as on
  EXPECT_FALSE(ax.pulsarItemMenu(10, "_zoomRight:"));
  EXPECT_FALSE(ax.pulsarItemMenu(10, "_otro:"));
  EXPECT_FALSE(ax.pulsarItemMenu(20, "_tileLeft:"));  // no menu bar
  EXPECT_FALSE(ax.pulsarItemMenu(99, "_tileLeft:"));  // no such application
  EXPECT_THAT(pulsados(), ElementsAre("izq", "zoom"));
}

TEST_F(AccesoAXTest, ElAtajoIgnoraLaCajaDelCaracterPeroNoLosModificadoresNiEntraEnSubmenus) {
  montar(R"({"apps": [
      {"pid": 10, "menu": [
        {"id": "archivo", "hijos": [{"id": "m1", "hijos": [
          {"id": "con-mayus", "atributos": {"AXMenuItemCmdChar": "R", "AXMenuItemCmdModifiers": 1}},
          {"id": "sin-mods", "atributos": {"AXMenuItemCmdChar": "r"}},
          {"id": "mods-texto", "atributos": {"AXMenuItemCmdChar": "r", "AXMenuItemCmdModifiers": "0"}},
          {"id": "falla", "rechaza": ["AXPress"],
           "atributos": {"AXMenuItemCmdChar": "R", "AXMenuItemCmdModifiers": 0}}]}]},
        {"id": "vacio", "hijos": []},
        {"id": "ver", "hijos": [{"id": "m2", "hijos": [
          {"id": "recargar", "atributos": {"AXMenuItemCmdChar": "r", "AXMenuItemCmdModifiers": 0}},
          {"id": "despues", "atributos": {"AXMenuItemCmdChar": "r", "AXMenuItemCmdModifiers": 0}}]}]}]},
      {"pid": 20, "menu": [
        {"id": "edicion", "hijos": [{"id": "m3", "hijos": [
          {"id": "items", "hijos": [{"id": "sub", "hijos": [
            {"id": "en-submenu", "atributos": {"AXMenuItemCmdChar": "R", "AXMenuItemCmdModifiers": 0}}]}]}]}]}]}]})");
  // The failed press lets the search go on to the next match.
  EXPECT_TRUE(ax.pulsarItemConAtajo(10, "R", 0));
  EXPECT_THAT(pulsados(), ElementsAre("recargar"));
  EXPECT_TRUE(ax.pulsarItemConAtajo(10, "r", 1));
  EXPECT_THAT(pulsados(), ElementsAre("recargar", "con-mayus"));
  EXPECT_FALSE(ax.pulsarItemConAtajo(20, "R", 0));  // only in a submenu
  EXPECT_FALSE(ax.pulsarItemConAtajo(0, "R", 0));
  EXPECT_THAT(pulsados(), ElementsAre("recargar", "con-mayus"));
}

TEST_F(AccesoAXTest, UnaPulsacionDeTeclaSonDosEventosMarcadosConLosModificadoresExactos) {
  ax.pulsarTecla(KEY_R, kSuper, u'r');
  ax.pulsarTecla(KEY_ENTER, 0, 0);
  EXPECT_THAT(teclas(), ElementsAre("⌘R r *", "⌘R r ↑ *", "↩ *", "↩ ↑ *"));
}

TEST_F(AccesoAXTest, LaVentanaEnfocadaYElNumeroDeLaPrimeraVentanaNormalDeLaApp) {
  montar(R"({"apps": [
      {"pid": 10, "ventanas": [{"id": "doc", "enfocada": true, "marco": [0, 0, 10, 10]}]},
      {"pid": 20, "ventanas": [{"id": "otra", "marco": [0, 0, 10, 10]}]},
      {"pid": 30, "ventanas": [{"id": "panel", "enfocada": true, "marco": [0, 0, 10, 10]}]}],
    "ventanas": [
      {"numero": 5, "pid": 20, "elemento": "otra"},
      {"numero": 6, "pid": 10, "capa": 3, "marco": [0, 0, 5, 5]},
      {"numero": 9, "pid": 10, "elemento": "doc"},
      {"numero": 11, "pid": 30, "capa": 8, "elemento": "panel"}]})");
  auto f = ax.ventanaEnfocada(true, true);
  EXPECT_EQ(e.accesibilidad.idDe(f.ventana), "doc");
  EXPECT_EQ(f.pid, 10);
  EXPECT_EQ(f.numeroVentana, 9u);

  auto sinPedir = ax.ventanaEnfocada(false, false);
  EXPECT_TRUE(sinPedir.ventana);
  EXPECT_EQ(sinPedir.pid, 0);
  EXPECT_EQ(sinPedir.numeroVentana, 0u);

  // A panel of another layer has no number, and no window list gives none either.
  e.espacio.frente = 30;
  EXPECT_EQ(ax.ventanaEnfocada(true, true).numeroVentana, 0u);
  e.espacio.frente = 10;
  e.listaVentanas.disponible = false;
  EXPECT_EQ(ax.ventanaEnfocada(true, true).numeroVentana, 0u);

  // Without a focused window, the number is still looked up.
  e.listaVentanas.disponible = true;
  e.espacio.frente = 20;
  auto sinFoco = ax.ventanaEnfocada(true, true);
  EXPECT_FALSE(sinFoco.ventana);
  EXPECT_EQ(sinFoco.numeroVentana, 5u);

  e.espacio.frente.reset();
  auto nadie = ax.ventanaEnfocada(true, true);
  EXPECT_FALSE(nadie.ventana);
  EXPECT_EQ(nadie.pid, 0);
  EXPECT_EQ(nadie.numeroVentana, 0u);
}

TEST_F(AccesoAXTest, UnaAppColgadaDemoraLaVentanaEnfocadaMedioSegundoYNoMas) {
  montar(R"({"apps": [{"pid": 10, "demora": 30,
                       "ventanas": [{"id": "doc", "enfocada": true}]}]})");
  EXPECT_FALSE(ax.ventanaEnfocada(true, false).ventana);
  EXPECT_DOUBLE_EQ(e.t(), 0.5);
  EXPECT_EQ(e.accesibilidad.mensajes(), 1);
  EXPECT_THAT(pulsados(), IsEmpty());
}

TEST_F(AccesoAXTest, ElElementoEnUnPuntoEsElMasHondoDeLaPrimeraVentanaQueLoTiene) {
  montar(R"({"apps": [
      {"pid": 10, "ventanas": [{"id": "doc", "marco": [0, 0, 800, 600], "hijos": [
        {"id": "barra", "marco": [0, 0, 800, 30], "hijos": [
          {"id": "verde", "subrol": "AXZoomButton", "marco": [220, 5, 14, 14]}]}]}]},
      {"pid": 20, "ventanas": [{"id": "panel", "marco": [0, 0, 200, 200]}]}],
    "ventanas": [
      {"numero": 1, "pid": 30, "marco": [0, 0, 50, 50]},
      {"numero": 2, "pid": 20, "elemento": "panel"},
      {"numero": 3, "pid": 10, "elemento": "doc"}]})");
  auto sistema = e.accesibilidad.elementoSistema();
  auto en = [&](float x, float y) {
    auto l = e.accesibilidad.elementoEnPosicion(sistema, x, y);
    const ElementoAX* el = l.valor ? l.valor->como<ElementoAX>() : nullptr;
    return el ? e.accesibilidad.idDe(*el) : std::string("ninguno");
  };
  EXPECT_EQ(en(10, 10), "panel");  // the panel without an element in front has none to give
  EXPECT_EQ(en(225, 10), "verde");
  EXPECT_EQ(en(300, 10), "barra");
  EXPECT_EQ(en(300, 300), "doc");
  EXPECT_EQ(en(900, 10), "ninguno");
  auto verde = e.accesibilidad.elementoPorId("verde");
  EXPECT_EQ(e.accesibilidad.idDe(ax.copiarElemento(verde, "AXWindow")), "doc");
  EXPECT_EQ(ax.leerTextoAX(verde, "AXSubrole"), "AXZoomButton");

  nodo("doc").atributos.insert_or_assign("AXMinimized", true);
  EXPECT_EQ(en(225, 10), "ninguno");
}

}  // namespace
}  // namespace tramola
