/*
 * Checks which button titles count as dismissing a prompt, and what an Esc press does to the
 * window in front on a simulated desktop. The window tests pick an application through
 * `e.espacio.frente` and then ask `carteles` for its analysis or for its verdict on a key. The
 * verdict comes back at once, while the button press it may order waits in the queue until
 * `e.avanzar(0)` runs it. The simulated clock and the message counter show what an answer cost
 * when an application or a button is slow.
 */
#include "accessibility/carteles_esc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "banco_ax.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Trimming, lower-casing and accent removal combine: "  Más tarde… " loses its outer spaces and
// the ellipsis and ends up as "mas tarde". The curly apostrophe becomes a plain one, so both
// spellings of "Don't Save" compare equal. Precomposed and decomposed accents must give the same
// result.
TEST(NormalizarTitulo, RecortaPuntosYElipsisYPliegaSinLocale) {
  const std::pair<const char*, const char*> casos[] = {
      {"  Más tarde… ", "mas tarde"},
      {"Not Now.", "not now"},
      {"Cerrar...", "cerrar"},
      {"Don\u2019t Save", "don't save"},
      {"Later. .", "later. "},  // only the last dot goes: the space before it stops the trimming
      {"...", ""},
      {"\u00A0Skip\n", "skip"},            // no-break space and newline are whitespace too
      {"\u2003Dismiss\u2026", "dismiss"},  // em space
      {"Ma\u0301s tarde", "mas tarde"},    // already decomposed
      {"ÉCLAIRS", "eclairs"},
      {"ΚΛΕΙΣΙΜΟ", "κλεισιμο"},
      {"", ""},
  };
  for (const auto& [titulo, normal] : casos) EXPECT_EQ(normalizarTitulo(titulo), normal) << titulo;

  // Compared by index below, so this pins the order of `titulosDescartar()` as well as its
  // content; a title added or moved there has to be added or moved here.
  const char* const normales[] = {"ignorar",
                                  "cancelar",
                                  "cerrar",
                                  "ahora no",
                                  "no ahora",
                                  "mas tarde",
                                  "recordar mas tarde",
                                  "recordarmelo mas tarde",
                                  "omitir",
                                  "ignore",
                                  "cancel",
                                  "close",
                                  "not now",
                                  "later",
                                  "remind me later",
                                  "skip",
                                  "dismiss"};
  // An ASSERT rather than an EXPECT, because with a shorter list the loop below would index past
  // its end.
  ASSERT_EQ(titulosDescartar().size(), std::size(normales));
  for (std::size_t i = 0; i < std::size(normales); ++i) {
    EXPECT_EQ(normalizarTitulo(titulosDescartar()[i]), normales[i]);
  }
}

// The whole normalised title has to equal a listed one. "Later. ." fails because it normalises to
// "later. ", with a dot and a space left over, and "Later please" fails because a matching start
// is not enough. A button without a title does not dismiss either.
TEST(NormalizarTitulo, SoloLosTitulosDeLaListaDescartan) {
  const std::pair<std::optional<std::string>, bool> casos[] = {
      {"Not Now", true},   {"  NOT NOW… ", true},   {"Más tarde", true}, {"mas tarde", true},
      {"Later. .", false}, {"...", false},          {"", false},         {std::nullopt, false},
      {"Update", false},   {"Later please", false},
  };
  for (const auto& [titulo, descarta] : casos) {
    EXPECT_EQ(esTituloDescartar(titulo), descarta) << titulo.value_or("(ninguno)");
  }
}

// One application per kind of front window; `frente` picks the one in front.
constexpr const char* kCarteles = R"({"apps": [
  {"pid": 10, "ventanas": [{"id": "alerta", "subrol": "AXDialog", "enfocada": true, "hijos": [
    {"id": "actualizar", "rol": "AXButton", "titulo": "Update"},
    {"id": "ahora-no", "rol": "AXButton", "titulo": "Not Now"}]}]},
  {"pid": 11, "ventanas": [{"id": "alerta-2", "subrol": "AXDialog", "enfocada": true, "hijos": [
    {"id": "actualizar-2", "rol": "AXButton", "titulo": "Update"},
    {"id": "ahora-no-2", "rol": "AXButton", "titulo": "Not Now", "habilitado": false}]}]},
  {"pid": 12, "ventanas": [{"id": "propia", "subrol": "AXSystemDialog", "enfocada": true,
    "cancelar": "cancelar-propio", "hijos": [
      {"id": "luego", "rol": "AXButton", "titulo": "Later"},
      {"id": "cancelar-propio", "rol": "AXButton", "titulo": "Abbrechen"}]}]},
  {"pid": 13, "ventanas": [{"id": "documento", "rol": "AXWindow", "subrol": "AXStandardWindow",
    "enfocada": true, "hijos": [{"id": "cerrar", "rol": "AXButton", "titulo": "Close"}]}]},
  {"pid": 14, "politica": "accesorio", "ventanas": [{"id": "panel", "rol": "AXWindow", "hijos": [
    {"id": "grupo", "rol": "AXGroup", "hijos": [
      {"id": "cancel-accesorio", "rol": "AXButton", "titulo": "Cancel"}]}]}]},
  {"pid": 15, "ventanas": [{"id": "con-hoja", "rol": "AXWindow", "enfocada": true, "hijos": [
    {"id": "omitir-ventana", "rol": "AXButton", "titulo": "Skip"},
    {"id": "hoja", "rol": "AXSheet", "hijos": [
      {"id": "cancel-hoja", "rol": "AXButton", "titulo": "Cancel"}]}]}]},
  {"pid": 16, "ventanas": [{"id": "hondo", "rol": "AXWindow", "enfocada": true,
    "atributos": {"AXModal": true}, "hijos": [
      {"id": "h1", "hijos": [{"id": "h2", "hijos": [{"id": "h3", "hijos": [
        {"id": "cancel-hondo", "rol": "AXButton", "titulo": "Cancel"}]}]}]}]}]},
  {"pid": 17, "ventanas": [{"id": "mas-hondo", "rol": "AXWindow", "enfocada": true,
    "atributos": {"AXModal": true}, "hijos": [
      {"id": "i1", "hijos": [{"id": "i2", "hijos": [{"id": "i3", "hijos": [{"id": "i4", "hijos": [
        {"id": "cancel-mas-hondo", "rol": "AXButton", "titulo": "Cancel"}]}]}]}]}]}]},
  {"pid": 18, "ventanas": [{"id": "con-texto", "subrol": "AXDialog", "enfocada": true, "hijos": [
    {"id": "cuerpo", "rol": "AXTextArea", "hijos": [
      {"id": "enlace", "rol": "AXButton", "titulo": "Dismiss"}]}]}]},
  {"pid": 19, "ventanas": [{"id": "boton-con-hijos", "subrol": "AXDialog", "enfocada": true,
    "hijos": [{"id": "compuesto", "rol": "AXButton", "titulo": "Más", "hijos": [
      {"id": "dentro", "rol": "AXButton", "titulo": "Later"}]}]}]},
  {"pid": 20},
  {"pid": 21, "ventanas": [{"id": "con-barra", "subrol": "AXDialog", "enfocada": true, "hijos": [
    {"id": "barra", "hijos": [{"id": "cerrar-ventana", "rol": "AXButton", "titulo": "Close"}]},
    {"id": "cuerpo-21", "hijos": [
      {"id": "sí", "rol": "AXButton", "titulo": "Sí"},
      {"id": "ahora-no-21", "rol": "AXButton", "titulo": "Ahora no"}]}]}]},
  {"pid": 22, "ventanas": [{"id": "solo-cerrar", "subrol": "AXDialog", "enfocada": true, "hijos": [
    {"id": "cerrar-22", "rol": "AXButton", "titulo": "Cerrar"}]}]}]})";

class CartelesTest : public prueba::BancoAX {
 protected:
  // The base fixture has already built `e` and `carteles` when this body runs, so each test starts
  // with all the applications in place and only has to choose the front one.
  CartelesTest() { montar(kCarteles); }

  // Returns the decision with the id of the chosen button, which is empty when none was chosen.
  // Only the id leaves the function: the handle in `r` is destroyed on return, which keeps the
  // count of live references that `TearDown` checks at zero.
  std::pair<DecisionCartel, std::string> analizar(std::int32_t pid) {
    e.espacio.frente = pid;
    auto r = carteles.analizarCartel();
    return {r.decision, e.accesibilidad.idDe(r.boton)};
  }
};

TEST_F(CartelesTest, ElAnalisisBuscaElBotonQueDescartaSoloEnUnCartel) {
  using D = DecisionCartel;
  // Depth separates 16 from 17: `cancel-hondo` sits four levels below its window (h1, h2, h3,
  // button) and is found, while `cancel-mas-hondo` sits five below and is not. In 21 the title
  // bar's Close comes first in the tree, yet the later Ahora no wins; 22 shows that Close is still
  // taken when nothing else dismisses. In 12 the window's own cancel button settles the matter, so
  // no button is returned in spite of Later.
  const struct {
    std::int32_t pid;
    const char* caso;
    D decision;
    const char* boton;
  } casos[] = {
      {10, "diálogo con Not Now", D::descartar, "ahora-no"},
      {11, "Not Now deshabilitado", D::ninguna, ""},
      {12, "botón de cancelar propio, aunque haya Later", D::cancelPropio, ""},
      {13, "ventana de documento con Close", D::ninguna, ""},
      {14, "cualquier ventana de una app accesoria", D::descartar, "cancel-accesorio"},
      {15, "la hoja, no la ventana", D::descartar, "cancel-hoja"},
      {16, "modal, bisnieto del bisnieto", D::descartar, "cancel-hondo"},
      {17, "un nivel más abajo", D::ninguna, ""},
      {18, "dentro de un área de texto", D::ninguna, ""},
      {19, "dentro de un botón", D::ninguna, ""},
      {20, "sin ventanas", D::ninguna, ""},
      {21, "el Close de la barra de título después que Ahora no", D::descartar, "ahora-no-21"},
      {22, "Cerrar cuando es el único", D::descartar, "cerrar-22"},
  };
  for (const auto& c : casos) {
    auto [decision, boton] = analizar(c.pid);
    EXPECT_EQ(decision, c.decision) << c.caso;
    EXPECT_EQ(boton, c.boton) << c.caso;
  }
  // With no application in front there is no window to examine, and the answer is an ordinary
  // `ninguna`.
  e.espacio.frente.reset();
  EXPECT_EQ(carteles.analizarCartel().decision, D::ninguna);
}

// Builds an Esc key-down. The defaults give the form the rule acts on: no modifiers, not a repeat,
// no engine mark. Each argument breaks one of those conditions.
Evento esc(Modificadores modificadores = 0, bool repeticion = false, bool marcada = false) {
  Evento e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.tecla = KEY_ESC;
  e.modificadores = modificadores;
  e.autorepeticion = repeticion;
  if (marcada) e.datosUsuario = kMarcaPropia;
  return e;
}

TEST_F(CartelesTest, EscPulsaElBotonYSeTraga) {
  e.espacio.frente = 10;
  EXPECT_EQ(carteles.reglaEsc(esc()), Veredicto::tragar);
  EXPECT_THAT(pulsados(), IsEmpty());  // not inside the tap
  e.avanzar(0);
  EXPECT_THAT(acciones, ElementsAre("pulsarBoton"));
  EXPECT_THAT(pulsados(), ElementsAre("ahora-no"));

  // Three different reasons to let Esc through: in 11 the dismissing button is disabled, in 12 the
  // dialog has a cancel button of its own, and 13 is a document window, whose Close must not be
  // triggered by Esc.
  for (std::int32_t pid : {11, 12, 13}) {
    e.espacio.frente = pid;
    EXPECT_EQ(carteles.reglaEsc(esc()), Veredicto::pasar) << pid;
  }
}

TEST_F(CartelesTest, EscConModificadoresRepetidoOPropioPasaSinPreguntarANadie) {
  e.espacio.frente = 10;
  Evento otra = esc();
  otra.tecla = KEY_ENTER;
  const std::pair<const char*, Evento> casos[] = {
      {"Mayús-Esc", esc(kMayus)},      {"Comando-Esc", esc(kSuper)}, {"repetido", esc(0, true)},
      {"propio", esc(0, false, true)}, {"otra tecla", otra},
  };
  for (const auto& [caso, evento] : casos) {
    EXPECT_EQ(carteles.reglaEsc(evento), Veredicto::pasar) << caso;
  }
  ajustar("escCierraCarteles", false);
  EXPECT_EQ(carteles.reglaEsc(esc()), Veredicto::pasar);
  // The counter runs from the start of the test, so zero here covers all six calls above. The
  // checks on key, modifiers, repeat, mark and setting must stay ahead of any accessibility query;
  // one placed before them would make ordinary typing wait for the front application.
  EXPECT_EQ(e.accesibilidad.mensajes(), 0);
}

TEST_F(CartelesTest, UnaAppLentaDemoraLaReglaComoMuchoSuTiempoDeEsperaPorMensaje) {
  // An accessory application that does not answer: its focused window, then its window list.
  e.espacio.apps[4].demora = 30;
  // Pid 14 is `apps[4]`, the one just slowed down. Its two messages are each cut off after 0.15 s,
  // which adds up to 0.3 s instead of the 30 s that a single answer would take. With nothing
  // learned about the window, Esc goes through.
  e.espacio.frente = 14;
  EXPECT_EQ(carteles.reglaEsc(esc()), Veredicto::pasar);
  EXPECT_FLOAT_EQ(e.t(), 0.3f);
  EXPECT_EQ(e.accesibilidad.mensajes(), 2);

  // A quick application whose buttons are slow: every one of them is cut short as well.
  e.espacio.apps[4].demora = 0;
  for (const char* id : {"actualizar", "ahora-no"}) nodo(id).demora = 30;
  // Here the application answers at once and only its buttons stall, so the title of Not Now
  // cannot be read in time and the key passes.
  e.espacio.frente = 10;
  double antes = e.t();
  int mensajes = e.accesibilidad.mensajes();
  EXPECT_EQ(carteles.reglaEsc(esc()), Veredicto::pasar);
  double esperado = e.t() - antes;
  EXPECT_GT(esperado, 0);
  // The bound grows with the number of messages sent, so the test does not depend on how many the
  // search needs. The 1e-6 absorbs rounding in the summed times, and the check for more than zero
  // proves that slow buttons were really asked.
  EXPECT_LE(esperado, espera_ax::kCartel * (e.accesibilidad.mensajes() - mensajes) + 1e-6);
}

TEST_F(CartelesTest, LaPulsacionFueraDelTapEsperaLoQueHagaFalta) {
  nodo("ahora-no").demora = 0.3;
  auto boton = e.accesibilidad.elementoPorId("ahora-no");
  // Puts the rule's short limit on the handle before it is passed on. The button needs 0.3 s,
  // longer than that limit allows, so `pulsarBoton` has to replace the limit for the press to
  // succeed; the clock then shows the full 0.3 s.
  e.accesibilidad.fijarTiempoEspera(boton, espera_ax::kCartel);
  carteles.pulsarBoton(std::move(boton));
  EXPECT_THAT(pulsados(), ElementsAre("ahora-no"));
  EXPECT_DOUBLE_EQ(e.t(), 0.3);
}

}  // namespace
}  // namespace tramola
