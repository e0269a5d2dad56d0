/*
 * Checks the keyboard rule for Finder windows and the reload action for browsers on a simulated
 * desktop. Key events are handed to `reglaFinder`, which answers with a verdict and may queue an
 * action; draining the queue makes that action's name appear in `acciones`. The actions are also
 * called directly, and their effects are then read from the log of pressed elements and the list
 * of posted keys. Keys posted this way carry the engine's mark, by which the rule tells them from
 * the user's typing.
 */
#include "accessibility/finder_navegador.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "banco_ax.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The Finder in front with its focus in the file list; its sixth menu is Go, whose first item is
// Back. TextEdit runs behind it.
constexpr const char* kFinder = R"({"apps": [
  {"pid": 1, "bundle": "com.apple.finder", "nombre": "Finder", "foco": "lista",
   "menu": [{"id": "apple"}, {"id": "finder"}, {"id": "archivo"}, {"id": "edicion"}, {"id": "vista"},
            {"id": "ir", "hijos": [{"id": "menu-ir", "hijos": [{"id": "atras"}, {"id": "adelante"}]}]}],
   "ventanas": [{"id": "ventana", "enfocada": true, "hijos": [
     {"id": "lista", "rol": "AXOutline"},
     {"id": "nombre", "rol": "AXTextField"}, {"id": "area", "rol": "AXTextArea"},
     {"id": "combo", "rol": "AXComboBox"}, {"id": "busqueda", "rol": "AXSearchField"},
     {"id": "rol-numero", "atributos": {"AXRole": 3}}, {"id": "sin-rol"},
     {"id": "foco-lento", "rol": "AXOutline", "demora": 10}]}]},
  {"pid": 2, "bundle": "com.apple.TextEdit", "foco": "texto",
   "ventanas": [{"id": "texto", "rol": "AXWindow"}]}]})";

// A key-down for the given code; with the defaults it is a fresh press without modifiers or the
// engine's mark.
Evento tecla(std::int32_t codigo, Modificadores modificadores = 0, bool repeticion = false,
             bool marcada = false) {
  Evento e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.tecla = codigo;
  e.modificadores = modificadores;
  e.autorepeticion = repeticion;
  if (marcada) e.datosUsuario = kMarcaPropia;
  return e;
}

class FinderTest : public prueba::BancoAX {
 protected:
  FinderTest() { montar(kFinder); }

  // What the rule decides for `evento`, and the actions it queued.
  std::pair<Veredicto, std::vector<std::string>> decidir(const Evento& evento) {
    // The list grows across calls, so it is emptied first to show only what this event caused.
    acciones.clear();
    auto v = finder.reglaFinder(evento);
    // The queued action runs here with its real effects, so an accepted Return also posts its keys
    // to the simulated desktop.
    e.avanzar(0);
    return {v, acciones};
  }
  // Index 0 is the Finder in `kFinder`. This moves the focus inside it without changing which
  // application is in front.
  void enfocar(const char* id) { e.espacio.apps[0].foco = id; }
};

TEST_F(FinderTest, RetornoAbreOpcionRetornoRenombraYBorrarVaAtras) {
  using V = Veredicto;
  const std::vector<std::string> abrir{"abrirEnFinder"}, renombrar{"renombrarEnFinder"},
      atras{"irAtrasFinder"}, nada{};
  // fn is ignored, so fn-Return still opens, while Shift, Command, Control or Option with Shift
  // let Return through. Autorepeat splits the two keys: a held Return is swallowed without a
  // second action, but a held Backspace goes back once per repeat. Option-Backspace passes,
  // although Option-Return is taken.
  const struct {
    const char* caso;
    Evento evento;
    V veredicto;
    std::vector<std::string> acciones;
  } casos[] = {
      {"Retorno", tecla(KEY_ENTER), V::tragar, abrir},
      {"Intro del teclado numérico", tecla(KEY_KPENTER), V::tragar, abrir},
      {"fn no cuenta", tecla(KEY_ENTER, kFn), V::tragar, abrir},
      {"Opción-Retorno", tecla(KEY_ENTER, kAlt), V::tragar, renombrar},
      {"Opción-Intro", tecla(KEY_KPENTER, kAlt), V::tragar, renombrar},
      {"Mayús-Retorno", tecla(KEY_ENTER, kMayus), V::pasar, nada},
      {"Comando-Retorno", tecla(KEY_ENTER, kSuper), V::pasar, nada},
      {"Control-Retorno", tecla(KEY_ENTER, kCtrl), V::pasar, nada},
      {"Opción-Mayús-Retorno", tecla(KEY_ENTER, kAlt | kMayus), V::pasar, nada},
      {"Retorno repetido: tragado sin acción", tecla(KEY_ENTER, 0, true), V::tragar, nada},
      {"Opción-Retorno repetido", tecla(KEY_ENTER, kAlt, true), V::tragar, nada},
      {"Retorno propio", tecla(KEY_ENTER, 0, false, true), V::pasar, nada},
      {"Borrar", tecla(KEY_BACKSPACE), V::tragar, atras},
      {"Borrar repetido vuelve otra vez", tecla(KEY_BACKSPACE, 0, true), V::tragar, atras},
      {"Opción-Borrar", tecla(KEY_BACKSPACE, kAlt), V::pasar, nada},
      {"Esc", tecla(KEY_ESC), V::pasar, nada},
  };
  for (const auto& c : casos) {
    auto [v, queued] = decidir(c.evento);
    EXPECT_EQ(v, c.veredicto) << c.caso;
    EXPECT_EQ(queued, c.acciones) << c.caso;
  }
}

TEST_F(FinderTest, SoloCuandoElFinderEstaAdelanteYNoSeEstaEscribiendo) {
  // Two unknowns lead opposite ways. A focused element without a role lets the key through as if
  // text were being edited, while a focus that cannot be read at all, tested below, swallows it.
  const std::pair<const char*, Veredicto> focos[] = {
      {"lista", Veredicto::tragar},
      {"nombre", Veredicto::pasar},
      {"area", Veredicto::pasar},
      {"combo", Veredicto::pasar},
      {"busqueda", Veredicto::pasar},
      {"rol-numero", Veredicto::tragar},  // a role that is not a string is no text role
      {"sin-rol", Veredicto::pasar},
  };
  for (const auto& [foco, veredicto] : focos) {
    enfocar(foco);
    EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, veredicto) << foco;
  }
  // A focus that cannot be read counts as browsing.
  e.espacio.apps[0].foco.reset();
  EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, Veredicto::tragar);

  enfocar("lista");
  // Each setting governs its own key: with Return off, Backspace is still taken until
  // `finderBorrarAtras` is off too.
  ajustar("finderEnterAbre", false);
  EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, Veredicto::pasar);
  EXPECT_EQ(decidir(tecla(KEY_BACKSPACE)).first, Veredicto::tragar);
  ajustar("finderBorrarAtras", false);
  EXPECT_EQ(decidir(tecla(KEY_BACKSPACE)).first, Veredicto::pasar);

  // Return is switched on again so that the pass below can only come from TextEdit being in front.
  ajustar("finderEnterAbre", true);
  e.espacio.frente = 2;
  EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, Veredicto::pasar);
}

TEST_F(FinderTest, LasTeclasPropiasDeAbrirYRenombrarLleganAlFinder) {
  finder.abrirEnFinder();
  finder.renombrarEnFinder();
  // Opening is sent as Command-Down and renaming as a plain Return, each a press followed by a
  // release. The press of that Return is therefore entry 2 of the posted events, counting from
  // zero. Unmarked, it would be swallowed and would open the item instead of renaming it.
  EXPECT_THAT(teclas(), ElementsAre("⌘↓ *", "⌘↓ ↑ *", "↩ *", "↩ ↑ *"));
  // The plain Return that renames is marked, so the rule lets it through.
  EXPECT_EQ(decidir(e.eventos.publicados()[2]).first, Veredicto::pasar);
}

TEST_F(FinderTest, AtrasPulsaElPrimerItemDelSextoMenuSiEstaHabilitado) {
  finder.irAtrasFinder();
  EXPECT_THAT(pulsados(), ElementsAre("atras"));
  // A disabled Back is left alone, so the count stays at the single press made above.
  nodo("atras").atributos.insert_or_assign("AXEnabled", false);
  finder.irAtrasFinder();
  EXPECT_EQ(pulsados().size(), 1u);

  // By position only: with five menus there is no Go menu; without a Finder, nothing to ask.
  nodo("atras").atributos.clear();
  // This has to be a copy, since a reference to the last menu would dangle after `pop_back`. The
  // menu is put back so that the last call finds nothing to press only because no application is
  // the Finder.
  auto ir = e.espacio.apps[0].menu->back();
  e.espacio.apps[0].menu->pop_back();
  finder.irAtrasFinder();
  e.espacio.apps[0].menu->push_back(ir);
  e.espacio.apps[0].app.bundleId = "com.apple.TextEdit";
  finder.irAtrasFinder();
  EXPECT_EQ(pulsados().size(), 1u);
}

TEST_F(FinderTest, UnFinderLentoDemoraLaReglaComoMuchoSuTiempoDeEsperaPorMensaje) {
  e.espacio.apps[0].demora = 10;
  // The focus cannot be read in time: browsing.
  EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, Veredicto::tragar);
  // One message, given up after 0.2 s of the 10 s it would take.
  EXPECT_FLOAT_EQ(e.t(), 0.2);

  // A slow focused element is cut short too; without its role the Finder counts as typing.
  e.espacio.apps[0].demora = 0;
  enfocar("foco-lento");
  int antes = e.accesibilidad.mensajes();
  EXPECT_EQ(decidir(tecla(KEY_ENTER)).first, Veredicto::pasar);
  // The clock is cumulative: 0.2 s from the first half plus 0.2 s here. Of the two messages, the
  // focus query is answered at once and only the role query runs into its limit.
  EXPECT_FLOAT_EQ(e.t(), 0.4);
  EXPECT_EQ(e.accesibilidad.mensajes() - antes, 2);
}

class NavegadorTest : public prueba::BancoAX {
 protected:
  // In Safari's menus the search has to get past the item with w before it reaches the one with r.
  // Firefox has an empty menu bar, and pid 6 has no bundle identifier at all.
  NavegadorTest() {
    montar(R"({"apps": [
      {"pid": 3, "bundle": "com.apple.Safari", "menu": [
        {"id": "archivo", "hijos": [{"id": "m1", "hijos": [
          {"id": "cerrar", "atributos": {"AXMenuItemCmdChar": "w", "AXMenuItemCmdModifiers": 0}}]}]},
        {"id": "vista", "hijos": [{"id": "m2", "hijos": [
          {"id": "recargar", "atributos": {"AXMenuItemCmdChar": "r", "AXMenuItemCmdModifiers": 0}}]}]}]},
      {"pid": 4, "bundle": "org.mozilla.firefox", "menu": []},
      {"pid": 5, "bundle": "com.google.Chrome.dev"},
      {"pid": 6}]})");
  }
};

TEST_F(NavegadorTest, SoloLosDiezNavegadoresDeLaLista) {
  // Identifiers must match whole: `com.google.Chrome.dev` is refused although `com.google.Chrome`
  // heads the list.
  const std::pair<std::optional<std::int32_t>, bool> casos[] = {
      {3, true}, {4, true}, {5, false}, {6, false}, {std::nullopt, false}};
  for (const auto& [pid, navegador] : casos) {
    e.espacio.frente = pid;
    EXPECT_EQ(finder.esNavegador(), navegador) << pid.value_or(0);
  }
  EXPECT_EQ(navegadores().size(), 10u);
  EXPECT_EQ(navegadores().front(), "com.google.Chrome");
  EXPECT_EQ(navegadores().back(), "com.vivaldi.Vivaldi");
}

TEST_F(NavegadorTest, RecargarPulsaElItemDeComandoROPublicaComandoR) {
  finder.recargarPagina();
  EXPECT_THAT(pulsados(), ElementsAre("recargar"));
  EXPECT_THAT(teclas(), IsEmpty());

  // With no menu item to press, Command-R is posted instead as a marked press and release.
  e.espacio.frente = 4;
  finder.recargarPagina();
  EXPECT_THAT(teclas(), ElementsAre("⌘R r *", "⌘R r ↑ *"));
  EXPECT_EQ(pulsados().size(), 1u);

  // No application in front: the key all the same.
  e.espacio.frente.reset();
  finder.recargarPagina();
  // Two events from the Firefox case plus two now.
  EXPECT_EQ(teclas().size(), 4u);
}

}  // namespace
}  // namespace tramola
