#include "accessibility/acceso_ax.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "banco_ax.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AccesoAXTest : public prueba::BancoAX {};

// The simulated desktop keeps its trees in the scenario format's attributes; the typed readings
// take a value of an unexpected kind as none, and an absent state as the default one.
TEST_F(AccesoAXTest, LasLecturasTipadasDanSuOmisionAnteOtroTipoOSinValor) {
  montar(R"({"apps": [{"pid": 10, "nombre": "Editor", "ventanas": [
      {"id": "v", "habilitado": true, "titulo": "Hola", "hijos": [],
       "atributos": {"AXModal": 1, "AXMain": "sí"}},
      {"id": "apagado", "rol": "AXButton", "habilitado": false,
       "atributos": {"AXModal": true, "AXIdentifier": 7}},
      {"id": "area", "rol": "AXTextArea", "cancelar": "apagado"},
      {"id": "rol-numero", "atributos": {"AXRole": 3, "AXTitle": false}}]}]})");
  sim::AccesibilidadSim& a = e.accesibilidad;
  auto v = a.elementoPorId("v");
  EXPECT_EQ(ax.estados(v), EstadosAX{});  // a number is no boolean: not modal
  EXPECT_EQ(a.nombre(v), "Hola");
  EXPECT_EQ(a.rol(v), std::nullopt);  // no role at all
  EXPECT_EQ(a.identificador(v), std::nullopt);
  EXPECT_EQ(a.nombre(a.aplicacion(10)), "Editor");

  auto apagado = a.elementoPorId("apagado");
  EXPECT_EQ(ax.estados(apagado), (EstadosAX{.habilitado = false, .modal = true}));
  EXPECT_EQ(a.rol(apagado), RolAX::boton);
  EXPECT_EQ(a.identificador(apagado), std::nullopt);  // a number is no identifier
  EXPECT_EQ(ax.estados(a.elementoPorId("area")),
            (EstadosAX{.multilinea = true, .cancelaSola = true}));
  auto raro = a.elementoPorId("rol-numero");
  EXPECT_EQ(a.rol(raro), RolAX::otro);  // a role that is no text is some other role
  EXPECT_EQ(a.nombre(raro), std::nullopt);
  EXPECT_EQ(e.t(), 0);  // a fast application costs no time

  // Without the permission nothing can be read.
  e.eventos.permiso.desde.reset();
  EXPECT_EQ(a.nombre(v), std::nullopt);
  EXPECT_EQ(ax.estados(apagado), EstadosAX{});
}

TEST_F(AccesoAXTest, LosRolesDelEscenarioSonLosDeLaInterfaz) {
  montar(R"({"apps": [{"pid": 10, "menu": [{"id": "item-barra", "rol": "AXMenuBarItem"}],
      "ventanas": [{"id": "w", "hijos": [
      {"id": "ventana", "rol": "AXWindow"}, {"id": "dialogo", "rol": "AXWindow", "subrol": "AXDialog"},
      {"id": "sistema", "subrol": "AXSystemDialog"}, {"id": "hoja", "rol": "AXSheet"},
      {"id": "boton", "rol": "AXButton", "subrol": "AXZoomButton"}, {"id": "barra", "rol": "AXMenuBar"},
      {"id": "menu", "rol": "AXMenu"}, {"id": "item", "rol": "AXMenuItem"},
      {"id": "campo", "rol": "AXTextField"}, {"id": "busqueda", "rol": "AXSearchField"},
      {"id": "area", "rol": "AXTextArea"}, {"id": "combo", "rol": "AXComboBox"},
      {"id": "etiqueta", "rol": "AXStaticText"}, {"id": "lista", "rol": "AXOutline"}]}]}]})");
  const std::pair<const char*, RolAX> casos[] = {
      {"ventana", RolAX::marco},     {"dialogo", RolAX::dialogo}, {"sistema", RolAX::alerta},
      {"hoja", RolAX::dialogo},      {"boton", RolAX::boton},     {"barra", RolAX::barraMenus},
      {"menu", RolAX::menu},         {"item", RolAX::itemMenu},   {"campo", RolAX::texto},
      {"busqueda", RolAX::texto},    {"area", RolAX::texto},      {"combo", RolAX::combo},
      {"etiqueta", RolAX::etiqueta}, {"lista", RolAX::otro},      {"item-barra", RolAX::menu},
  };
  for (const auto& [id, rol] : casos)
    EXPECT_EQ(e.accesibilidad.rol(e.accesibilidad.elementoPorId(id)), rol) << id;
  // Read from the bar, a menu-bar item is the menu it opens, whatever its own role says.
  auto menus = ax.hijos(e.accesibilidad.barraMenus(ax.elementoApp(10, 0)));
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(e.accesibilidad.rol(menus[0]), RolAX::menu);
  EXPECT_EQ(e.accesibilidad.rol(e.accesibilidad.aplicacion(10)), RolAX::aplicacion);
}

TEST_F(AccesoAXTest, UnElementoLentoEsperaSuDemoraOElTiempoDeEsperaDeLaReferencia) {
  montar(R"({"apps": [{"pid": 10, "ventanas": [
      {"id": "lenta", "demora": 1, "habilitado": false, "titulo": "Tarde"}]}]})");
  auto lenta = e.accesibilidad.elementoPorId("lenta");
  // The platform's default timeout is longer than the delay: the answer comes, late.
  EXPECT_FALSE(ax.estados(lenta).habilitado);
  EXPECT_DOUBLE_EQ(e.t(), 1.0);
  // A shorter timeout gives up when it runs out: an unreadable state.
  e.accesibilidad.fijarTiempoEspera(lenta, 0.25f);
  EXPECT_TRUE(ax.estados(lenta).habilitado);
  EXPECT_EQ(e.accesibilidad.nombre(lenta), std::nullopt);
  EXPECT_DOUBLE_EQ(e.t(), 1.5);
  // The timeout belongs to that reference only.
  EXPECT_EQ(e.accesibilidad.nombre(e.accesibilidad.elementoPorId("lenta")), "Tarde");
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
  auto barra = e.accesibilidad.barraMenus(ax.elementoApp(10, 0.5f));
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
                ax.buscarPorIdentificador(e.accesibilidad.elementoPorId("reciente"), "hondo:", 1)),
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
  // This item has no enabled state either, so the press is tried; the application refuses it, and
  // the refusal becomes the result.
  EXPECT_FALSE(ax.pulsarItemMenu(10, "_zoomRight:"));
  EXPECT_FALSE(ax.pulsarItemMenu(10, "_otro:"));
  EXPECT_FALSE(ax.pulsarItemMenu(20, "_tileLeft:"));  // no menu bar
  EXPECT_FALSE(ax.pulsarItemMenu(99, "_tileLeft:"));  // no such application
  EXPECT_THAT(pulsados(), ElementsAre("izq", "zoom"));
}

TEST_F(AccesoAXTest, ElAtajoIgnoraLaCajaDelCaracterPeroNoLosModificadoresNiEntraEnSubmenus) {
  // For R with modifiers 0 the search passes over con-mayus (1), sin-mods (no modifiers, which is
  // not read as 0) and mods-texto (a string, not a number). falla matches but refuses the press,
  // vacio has no menu to look into, and recargar is pressed; despues matches too, but the first
  // success ends the search.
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
  // con-mayus stores R while r is asked for; only its modifiers tell it from the items matched
  // above.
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
  auto f = ax.ventanaEnfocada();
  EXPECT_EQ(e.accesibilidad.idDe(f.ventana), "doc");
  EXPECT_EQ(f.pid, 10);
  EXPECT_EQ(f.numero, 9u);
  EXPECT_FALSE(f.dialogo || f.modal) << "the window list says nothing of a window's kind";

  // A panel of another layer has no number, and no window list gives none either.
  e.espacio.frente = 30;
  EXPECT_EQ(ax.ventanaEnfocada().numero, 0u);
  e.espacio.frente = 10;
  e.listaVentanas.disponible = false;
  EXPECT_EQ(ax.ventanaEnfocada().numero, 0u);

  // Without a focused window, the number is still looked up.
  e.listaVentanas.disponible = true;
  e.espacio.frente = 20;
  auto sinFoco = ax.ventanaEnfocada();
  EXPECT_FALSE(sinFoco.ventana);
  EXPECT_EQ(sinFoco.numero, 5u);

  e.espacio.frente.reset();
  auto nadie = ax.ventanaEnfocada();
  EXPECT_FALSE(nadie.ventana);
  EXPECT_EQ(nadie.pid, 0);
  EXPECT_EQ(nadie.numero, 0u);
}

TEST_F(AccesoAXTest, UnaAppColgadaDemoraLaVentanaEnfocadaMedioSegundoYNoMas) {
  montar(R"({"apps": [{"pid": 10, "demora": 30,
                       "ventanas": [{"id": "doc", "enfocada": true}]}]})");
  EXPECT_FALSE(ax.ventanaEnfocada().ventana);
  EXPECT_DOUBLE_EQ(e.t(), 0.5);
  EXPECT_EQ(e.accesibilidad.mensajes(), 1);
  EXPECT_THAT(pulsados(), IsEmpty());
}

TEST_F(AccesoAXTest, ElBotonDeVentanaEnUnPuntoEsElElementoMasHondoDeLaPrimeraVentanaQueLoTiene) {
  montar(R"({"apps": [
      {"pid": 10, "ventanas": [{"id": "doc", "marco": [0, 0, 800, 600], "hijos": [
        {"id": "barra", "marco": [0, 0, 800, 30], "hijos": [
          {"id": "verde", "subrol": "AXZoomButton", "marco": [220, 5, 14, 14]},
          {"id": "completa", "subrol": "AXFullScreenButton", "habilitado": false,
           "marco": [240, 5, 14, 14]}]}]}]},
      {"pid": 20, "ventanas": [{"id": "panel", "marco": [0, 0, 200, 200], "hijos": [
        {"id": "zoom-panel", "subrol": "AXZoomButton", "marco": [10, 10, 14, 14]}]}]}],
    "ventanas": [
      {"numero": 1, "pid": 30, "marco": [0, 0, 50, 50]},
      {"numero": 2, "pid": 20, "elemento": "panel"},
      {"numero": 3, "pid": 10, "elemento": "doc"}]})");
  auto en = [&](double x, double y) {
    auto b = e.accesibilidad.botonVentanaEn({x, y}, 0.25f);
    if (!b) return std::string("ninguno");
    return e.accesibilidad.idDe(b->boton) + " de " + e.accesibilidad.idDe(b->ventana) +
           (b->tipo == BotonVentana::Tipo::zoom ? " zoom" : " completa") +
           (b->habilitado ? "" : " apagado");
  };
  // The floating panel without an element in front has none to give.
  EXPECT_EQ(en(12, 12), "zoom-panel de panel zoom");
  EXPECT_EQ(en(225, 10), "verde de doc zoom");
  EXPECT_EQ(en(245, 10), "completa de  completa apagado");  // disabled: its window not asked
  EXPECT_EQ(en(300, 10), "ninguno");                        // the bar itself is no button
  EXPECT_EQ(en(900, 10), "ninguno");

  nodo("doc").atributos.insert_or_assign("AXFullScreen", true);
  auto b = e.accesibilidad.botonVentanaEn({225, 10}, 0.25f);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->ventanaEnPantallaCompleta);
  nodo("doc").atributos.insert_or_assign("AXMinimized", true);
  EXPECT_EQ(en(225, 10), "ninguno");
}

}  // namespace
}  // namespace tramola
