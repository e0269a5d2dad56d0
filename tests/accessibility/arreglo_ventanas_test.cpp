/*
 * Checks how a focused window is filled, halved, minimized or sent to full screen: first the plain
 * geometry (target rectangle, nearness, halves), then the whole path against a simulated desktop.
 * Each fixture test builds its scene from JSON, calls `ventanas`, and reads back frames, logged
 * writes, logged presses and the remembered frames. Those logs accumulate through a test, so later
 * expectations count what earlier calls left. Remembered frames are keyed by window number, which
 * is what lets a second fill undo the first.
 */
#include "accessibility/arreglo_ventanas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "banco_ax.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The laptop screen of the examples: 1440×900 with a 25-point menu bar, no Dock.
const Pantalla kPortatil{{0, 0, 1440, 900}, {0, 25, 1440, 875}};
// Must stay equal to the visible rectangle of `kPortatil`, since the fill tests compare against
// it.
const Rect kLleno{0, 25, 1440, 875};

// The window's centre picks the screen, not its corner or its overlap. For {1240, 100, 400, 400}
// the centre is x = 1240 + 200 = 1440, the left edge of the second screen, which owns it.
// Vertically it is the reverse: {300, -200, 800, 400} has its centre at y = 0 and goes to the
// upper screen. A centre on no screen falls back to the first in the list, and an empty list gives
// the window's own frame back.
TEST(Geometria, ElDestinoEsLaZonaVisibleDeLaPantallaQueTieneElCentro) {
  // Taller than the laptop, to its right, bottoms aligned; Dock 40 points high, menu bar 25.
  const Pantalla derecha{{1440, -180, 1920, 1080}, {1440, -155, 1920, 1015}};
  // Its bottom edge, -900 + 900 = 0, is the top edge of `kPortatil`, so y = 0 is the contested
  // line.
  const Pantalla arriba{{0, -900, 1440, 900}, {0, -875, 1440, 875}};
  const struct {
    const char* caso;
    std::vector<Pantalla> pantallas;
    Rect ventana;
    Rect destino;
  } casos[] = {
      {"una pantalla", {kPortatil}, {100, 100, 800, 600}, kLleno},
      {"centro en la segunda",
       {kPortatil, derecha},
       {1800, 100, 400, 400},
       {1440, -155, 1920, 1015}},
      {"centro justo en el borde: la segunda",
       {kPortatil, derecha},
       {1240, 100, 400, 400},
       {1440, -155, 1920, 1015}},
      {"centro fuera de toda pantalla", {kPortatil, derecha}, {5000, 100, 400, 400}, kLleno},
      {"pantalla encima de la principal",
       {kPortatil, arriba},
       {300, -600, 800, 400},
       {0, -875, 1440, 875}},
      // The line between them is the upper screen's bottom edge, and a bottom edge is the
      // screen's, a top edge is not.
      {"centro justo entre una pantalla y la de arriba: la de arriba",
       {kPortatil, arriba},
       {300, -200, 800, 400},
       {0, -875, 1440, 875}},
      {"en ese borde, con la de arriba primera en la lista: también la de arriba",
       {arriba, kPortatil},
       {300, -200, 800, 400},
       {0, -875, 1440, 875}},
      {"centro justo en el borde de arriba de la de arriba: ninguna, la primera",
       {kPortatil, arriba},
       {300, -1100, 800, 400},
       kLleno},
      {"sin pantallas", {}, {100, 100, 800, 600}, {100, 100, 800, 600}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(marcoDestino(c.pantallas, c.ventana), c.destino) << c.caso;
  }
}

// Both limits are strict and work in either direction, and all four numbers must pass. {-7, 32,
// 1440, 860} is off by 7, 7, 0 and 15, so it is near; a width of 1424 is off by exactly 16, so it
// is not.
TEST(Geometria, CercaEsMenosDeOchoEnPosicionYMenosDeDieciseisEnTamano) {
  const std::pair<Rect, bool> casos[] = {
      {{5, 30, 1430, 862}, true},  {{0, 25, 1425, 875}, true},   {{0, 25, 1424, 875}, false},
      {{0, 25, 1456, 875}, false}, {{7.9, 25, 1440, 875}, true}, {{8, 25, 1440, 875}, false},
      {{0, 17, 1440, 875}, false}, {{0, 25, 1440, 891}, false},  {{-7, 32, 1440, 860}, true},
  };
  for (const auto& [actual, cerca] : casos) EXPECT_EQ(cercano(actual, kLleno), cerca) << actual;
}

TEST(Geometria, LasMitadesDeUnAnchoImparNoSeTocan) {
  // 1441 / 2 is rounded down to 720, and the right half is laid from the right edge: 1441 - 720 =
  // 721. The column at 720 stays free.
  EXPECT_EQ(mitadDe({0, 25, 1441, 875}, true), (Rect{0, 25, 720, 875}));
  EXPECT_EQ(mitadDe({0, 25, 1441, 875}, false), (Rect{721, 25, 720, 875}));
  EXPECT_EQ(mitadDe({1440, -155, 1920, 1015}, false), (Rect{2400, -155, 960, 1015}));
}

class ArregloVentanasTest : public prueba::BancoAX {
 protected:
  // One application with a focused window at `marco`, listed as window 42.
  void unaVentana(const char* marco, const char* menu = "[]", const char* extra = "") {
    // `menu` is a whole JSON array, while `extra` is pasted right after the frame inside the
    // window's object, so it has to begin with a comma.
    montar(std::string(R"({"apps": [{"pid": 10, "bundle": "com.ejemplo.Editor", "menu": )") + menu +
           R"(, "ventanas": [{"id": "doc", "enfocada": true, "marco": )" + marco + extra +
           R"(}]}], "ventanas": [{"numero": 42, "pid": 10, "elemento": "doc"}]})");
  }
};

TEST_F(ArregloVentanasTest, LlenarRecuerdaElMarcoYLaSegundaVezLoDevuelve) {
  unaVentana("[100, 100, 800, 600]");
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("doc"), kLleno);
  EXPECT_THAT(escrituras(), ElementsAre("doc AXPosition [0.0,25.0]", "doc AXSize [1440.0,875.0]",
                                        "doc AXPosition [0.0,25.0]"));
  EXPECT_EQ(ventanas.marcosGuardados().at(42), (Rect{100, 100, 800, 600}));
  // The window now sits on the target and 42 has a remembered frame, so this call restores it and
  // drops the entry. That is why the third call fills again instead of restoring.
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("doc"), (Rect{100, 100, 800, 600}));
  EXPECT_THAT(ventanas.marcosGuardados(), IsEmpty());
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("doc"), kLleno);

  // Moved by hand since: the new frame is what the next fill remembers.
  nodo("doc").marco = Rect{300, 300, 500, 500};
  // The entry left by the third call still holds {100, 100, 800, 600}; a window that is not near
  // the target overwrites it.
  ventanas.maximizarVentana();
  EXPECT_EQ(ventanas.marcosGuardados().at(42), (Rect{300, 300, 500, 500}));
}

TEST_F(ArregloVentanasTest, UnaVentanaCasiLlenaSeQuedaEnElDestinoSinRecordarNada) {
  // Off by 5, 5, 10 and 13, so it counts as filled already, but with no remembered frame there is
  // nothing to restore.
  unaVentana("[5, 30, 1430, 862]");
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("doc"), kLleno);
  EXPECT_THAT(ventanas.marcosGuardados(), IsEmpty());

  // Exactly 16 narrower is not near: remembered, then filled.
  nodo("doc").marco = Rect{0, 25, 1424, 875};
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("doc"), kLleno);
  EXPECT_EQ(ventanas.marcosGuardados().at(42), (Rect{0, 25, 1424, 875}));
}

TEST_F(ArregloVentanasTest, SinNumeroDeVentanaDosVentanasCompartenLaMemoria) {
  // With no window list in the scene both windows get number 0, and so the same key.
  montar(R"({"apps": [
      {"pid": 10, "ventanas": [{"id": "a", "enfocada": true, "marco": [100, 100, 800, 600]}]},
      {"pid": 20, "ventanas": [{"id": "b", "enfocada": true, "marco": [200, 200, 500, 400]}]}]})");
  ventanas.maximizarVentana();
  e.espacio.frente = 20;
  ventanas.maximizarVentana();
  EXPECT_EQ(ventanas.marcosGuardados().at(0), (Rect{200, 200, 500, 400}));
  // Restoring the first gives it the second's frame.
  e.espacio.frente = 10;
  ventanas.maximizarVentana();
  EXPECT_EQ(marco("a"), (Rect{200, 200, 500, 400}));
}

TEST_F(ArregloVentanasTest, LaMitadPrefiereElMosaicoDelMenuYSinoVaPorGeometria) {
  constexpr const char* kMenu = R"([{"id": "ventana", "hijos": [{"id": "m", "hijos": [
      {"id": "mosaico-izq", "identificador": "_tileLeft:", "habilitado": false},
      {"id": "zoom-izq", "identificador": "_zoomLeft:", "habilitado": true},
      {"id": "mosaico-der", "identificador": "_tileRight:"}]}]}])";
  // The left tiling item is disabled, so the left half falls to `_zoomLeft:`. `_tileRight:` states
  // no enabled value, which counts as enabled.
  unaVentana("[100, 100, 800, 600]", kMenu);
  ventanas.mitadVentana(false);
  ventanas.mitadVentana(true);
  EXPECT_THAT(pulsados(), ElementsAre("mosaico-der", "zoom-izq"));
  // A successful menu press ends the work: no frame is written as well.
  EXPECT_THAT(escrituras(), IsEmpty());
}

TEST_F(ArregloVentanasTest, LaMitadPorGeometriaEnUnaPantallaDeAnchoImpar) {
  e.pantallas.lista = {Pantalla{{0, 0, 1441, 900}, {0, 25, 1441, 875}}};
  // The default empty menu has no item to press, which forces the geometric path.
  unaVentana("[100, 100, 800, 600]");
  ventanas.mitadVentana(true);
  EXPECT_EQ(marco("doc"), (Rect{0, 25, 720, 875}));
  ventanas.mitadVentana(false);
  EXPECT_EQ(marco("doc"), (Rect{721, 25, 720, 875}));
  EXPECT_EQ(escrituras().size(), 6u);  // position, size, position, twice
  // Unlike filling, halving leaves nothing to restore.
  EXPECT_THAT(ventanas.marcosGuardados(), IsEmpty());
}

TEST_F(ArregloVentanasTest, SinVentanaEnfocadaNadaCambia) {
  // The menu does offer `_tileLeft:`, yet it must not be pressed, because no window here is marked
  // as focused.
  montar(R"({"apps": [{"pid": 10, "menu": [{"id": "izq", "identificador": "_tileLeft:"}],
                       "ventanas": [{"id": "doc", "marco": [100, 100, 800, 600]}]}]})");
  ventanas.mitadVentana(true);
  ventanas.maximizarVentana();
  ventanas.minimizarVentana();
  EXPECT_THAT(pulsados(), IsEmpty());
  EXPECT_THAT(escrituras(), IsEmpty());
}

TEST_F(ArregloVentanasTest, MinimizarEscribeAXMinimizedYLaVentanaSaleDeLaLista) {
  unaVentana("[100, 100, 800, 600]");
  ventanas.minimizarVentana();
  EXPECT_THAT(escrituras(), ElementsAre("doc AXMinimized true"));
  EXPECT_THAT(*e.listaVentanas.ventanasEnPantalla(), IsEmpty());
}

TEST_F(ArregloVentanasTest, ElBotonVerdeLlenaOPonePantallaCompletaYSiLaRechazanLoPulsa) {
  unaVentana("[100, 100, 800, 600]", "[]",
             R"(, "rechaza": ["AXFullScreen"], "hijos": [{"id": "verde", "rol": "AXButton"}])");
  auto verde = [&] { return e.accesibilidad.elementoPorId("verde"); };
  auto doc = [&] { return e.accesibilidad.ventanaPorId("doc"); };
  // The last argument asks for full screen. The window rejects `AXFullScreen`, so the button
  // itself is pressed, and the rejected write is not logged.
  ventanas.accionBotonVerde(verde(), doc(), 42, true);
  EXPECT_THAT(pulsados(), ElementsAre("verde"));
  EXPECT_THAT(escrituras(), IsEmpty());

  // Without full screen it fills like `maximizarVentana`, remembering the frame under the number
  // passed in.
  ventanas.accionBotonVerde(verde(), doc(), 42, false);
  EXPECT_EQ(marco("doc"), kLleno);
  EXPECT_EQ(ventanas.marcosGuardados().at(42), (Rect{100, 100, 800, 600}));

  // A window that takes full screen is not pressed.
  nodo("doc").rechaza.clear();
  ventanas.accionBotonVerde(verde(), doc(), 42, true);
  // The three writes of the fill come earlier in the log, hence only the last one is compared.
  EXPECT_EQ(escrituras().back(), "doc AXFullScreen true");
  // Still the single press from the first call.
  EXPECT_EQ(pulsados().size(), 1u);
}

}  // namespace
}  // namespace tramola
