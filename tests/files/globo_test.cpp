#include "files/globo.h"

#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

class GloboTest : public ::testing::Test {
 protected:
  // The bubble lines so far, "t globo titulo" or "t globoFuera como".
  std::vector<std::string> lineas() const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos()) {
      std::ostringstream s;
      s << ef.t << ' ' << ef.que << ' ';
      if (ef.que == "globo") {
        s << ef.campos["titulo"].get<std::string>();
      } else if (ef.que == "globoFuera") {
        s << ef.campos["como"].get<std::string>();
      } else {
        // Other effects are dropped, so the expected lists hold nothing but bubbles appearing and
        // leaving.
        continue;
      }
      r.push_back(s.str());
    }
    return r;
  }

  sim::Escritorio e;
  Globo globo{e.panelesAviso, e.medidorTexto, e.pantallas, e.cola};
};

TEST_F(GloboTest, TamanoYLugarSalenDeLasEtiquetasYDeLaPantallaPrincipal) {
  // The simulated desktop measures every character as half the font size: 6.5 points a title
  // character, 6 a detail character.
  struct Caso {
    const char* nombre;
    std::string titulo;
    std::optional<std::string> detalle;
    double ancho, alto;
  };
  const Caso casos[] = {
      {"solo título", "Hola", std::nullopt, 4 * 6.5 + 36, 38},
      {"detalle vacío cuenta como ninguno", "Hola", "", 4 * 6.5 + 36, 38},
      {"con detalle", "Hola", "a", 4 * 6.5 + 36, 54},
      {"el detalle más ancho manda", "Hola", "abcdefghij", 10 * 6 + 36, 54},
      {"no pasa de 420", "Copiado: pegalo con ⌘V", std::string(200, 'x') + ".zip", 420, 54},
  };
  for (const auto& c : casos) {
    globo.mostrarGlobo(c.titulo, c.detalle);
    auto ef = e.bitacora.efectos("globo").back();
    EXPECT_EQ(ef.campos["ancho"], c.ancho) << c.nombre;
    EXPECT_EQ(ef.campos["alto"], c.alto) << c.nombre;
    EXPECT_EQ(ef.campos["x"], 720 - c.ancho / 2) << c.nombre;
    EXPECT_EQ(ef.campos["y"], 90) << c.nombre;
    EXPECT_EQ(ef.campos["detalle"].is_null(), c.detalle.value_or("").empty()) << c.nombre;
  }

  // A second screen to the right, its visible part 30 above its bottom, the primary one kept
  // first: the transcript gives frames as scenarios give screens, y up from the first one's
  // bottom.
  e.pantallas.lista = {Pantalla{{0, 0, 1440, 900}, {0, 25, 1440, 875}},
                       Pantalla{{1440, -200, 1920, 1080}, {1440, -180, 1920, 1030}}};
  e.pantallas.principal = 1;
  globo.mostrarGlobo("Hola");
  auto ef = e.bitacora.efectos("globo").back();
  EXPECT_EQ(ef.campos["x"], 1440 + 960 - 31.0);
  EXPECT_EQ(ef.campos["y"], 900 - 850 + 90);  // 30 above the second screen's bottom, at y 50

  e.pantallas.lista.clear();  // no screen: on a frame of zeros
  globo.mostrarGlobo("Hola");
  ef = e.bitacora.efectos("globo").back();
  EXPECT_EQ(ef.campos["x"], -31.0);
  EXPECT_EQ(ef.campos["y"], 900 + 90);
}

TEST_F(GloboTest, SeVe18SegundosYSeFundeEn03) {
  // Shown at 0, it starts to fade at 1.8 and is gone 0.3 later, hence 2.1. The count of live
  // panels shows that the panel itself was released.
  globo.mostrarGlobo("Uno", "detalle");
  e.avanzar(10);
  EXPECT_EQ(lineas(), (std::vector<std::string>{"0 globo Uno", "2.1 globoFuera fundido"}));
  EXPECT_EQ(e.bitacora.vivos("PanelAviso"), 0);
}

TEST_F(GloboTest, UnoNuevoReemplazaAlAnteriorEnCualquierFase) {
  globo.mostrarGlobo("Uno");
  e.avanzar(1);
  globo.mostrarGlobo("Dos");  // the first one is still fully visible
  // The second bubble appeared at 1, so its fade runs from 2.8 to 3.1, and the clock now stands at
  // 2.9, inside it. The third gets its full 2.1 seconds from there and ends at 5.
  e.avanzar(1.9);
  globo.mostrarGlobo("Tres");  // the second one is fading
  e.avanzar(10);
  EXPECT_EQ(lineas(), (std::vector<std::string>{
                          "0 globo Uno",
                          "1 globoFuera inmediato",
                          "1 globo Dos",
                          "2.9 globoFuera inmediato",
                          "2.9 globo Tres",
                          // Neither earlier fade nor the second's completion at 3.1 touches it.
                          "5 globoFuera fundido",
                      }));
  EXPECT_EQ(e.bitacora.vivos("PanelAviso"), 0);
}

}  // namespace
}  // namespace tramola
