#include "evdev/ensamblador_toques.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "evdev/eventos_evdev.h"

namespace tramola::evdev {
namespace {

using prueba::Flujo;
using prueba::touchpadComun;

// Positions are fractions of each axis, with y flipped: on a 0–1000 pad, raw (200, 800) becomes
// {0.2, 0.2}. The order of dedos matters: tracked fingers by slot, then the untracked ones.
struct Esperado {
  double t;
  std::vector<std::array<float, 2>> dedos;
};

// nombre becomes part of the test's name, so it must be unique and use only letters, digits or
// underscores.
struct Caso {
  std::string nombre;
  DescripcionTouchpad d;
  std::vector<input_event> eventos;
  std::vector<Esperado> cuadros;
};

// No slots: one position on ABS_X/ABS_Y, 0–2000 by 0–1000, keys for up to four fingers.
DescripcionTouchpad sinRanuras() {
  DescripcionTouchpad d{"Sin ranuras", {0, 1000}, {0, 1000}, 0, 4, false};
  d.xUnico = {0, 2000};
  d.yUnico = {0, 1000};
  return d;
}

// The spans are 4000 and 3000 units, so raw x 3472 is (3472 - 1472) / 4000 = 0.5, and raw y 4408
// maps to 0 because y is flipped.
DescripcionTouchpad dosRanuras() {
  // Two slots, but the keys tell up to five fingers; its axes start far from 0.
  return {"Semi", {1472, 5472}, {1408, 4408}, 2, 5, true};
}

std::vector<Caso> casos() {
  return {
      {"ranurasQueAparecenYDesaparecen",
       touchpadComun(),
       Flujo{}
           .dedo(0, 10, 200, 800)
           .syn(1.0)
           .dedo(1, 11, 600, 400)
           .syn(1.01)
           .soltar(0)
           .syn(1.02)
           .soltar(1)
           .syn(1.03)
           .eventos,
       {{1.0, {{0.2f, 0.2f}}},
        {1.01, {{0.2f, 0.2f}, {0.6f, 0.6f}}},
        {1.02, {{0.6f, 0.6f}}},
        {1.03, {}}}},
      {"soloCambiaLoQueSeInforma",
       touchpadComun(),
       Flujo{}
           .dedo(0, 1, 100, 500)
           .dedo(1, 2, 300, 500)
           .syn(0.5)
           .ranura(1)
           .abs(ABS_MT_POSITION_X, 500)
           .syn(0.51)
           .ranura(0)
           .abs(ABS_MT_POSITION_Y, 0)
           .syn(0.52)
           .eventos,
       {{0.5, {{0.1f, 0.5f}, {0.3f, 0.5f}}},
        {0.51, {{0.1f, 0.5f}, {0.5f, 0.5f}}},
        {0.52, {{0.1f, 1.0f}, {0.5f, 0.5f}}}}},
      {"idDeSeguimientoReusado",
       touchpadComun(),
       Flujo{}
           .dedo(0, 7, 100, 100)
           .syn(0)
           .soltar(0)
           .syn(0.1)
           .dedo(0, 7, 900, 900)
           .syn(0.2)
           // The slot goes straight to another finger, without a -1 in between.
           .ranura(0)
           .id(8)
           .pos(500, 500)
           .syn(0.3)
           .eventos,
       {{0, {{0.1f, 0.9f}}}, {0.1, {}}, {0.2, {{0.9f, 0.1f}}}, {0.3, {{0.5f, 0.5f}}}}},
      {"synDroppedDescartaHastaElSiguienteSynReport",
       touchpadComun(),
       Flujo{}
           .dedo(0, 1, 100, 100)
           .syn(0)
           .caido()
           .ranura(0)
           .abs(ABS_MT_POSITION_X, 999)
           .dedo(1, 2, 500, 500)
           .syn(0.1)
           .ranura(0)
           .abs(ABS_MT_POSITION_X, 300)
           .syn(0.2)
           .eventos,
       {{0, {{0.1f, 0.9f}}}, {0.2, {{0.3f, 0.9f}}}}},
      {"cincoDedos",
       touchpadComun(),
       Flujo{}
           .dedo(0, 1, 100, 500)
           .dedo(1, 2, 200, 500)
           .dedo(2, 3, 300, 500)
           .dedo(3, 4, 400, 500)
           .dedo(4, 5, 500, 500)
           .tecla(BTN_TOOL_QUINTTAP, 1)
           .syn(2.0)
           .eventos,
       {{2.0, {{0.1f, 0.5f}, {0.2f, 0.5f}, {0.3f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.5f}}}}},
      {"dosRanurasQueSientenTresYCuatroDedos",
       dosRanuras(),
       Flujo{}
           .dedo(0, 1, 1472, 4408)
           .dedo(1, 2, 3472, 4408)
           .tecla(BTN_TOOL_DOUBLETAP, 1)
           .syn(0)
           .tecla(BTN_TOOL_DOUBLETAP, 0)
           .tecla(BTN_TOOL_TRIPLETAP, 1)
           .syn(0.01)
           .tecla(BTN_TOOL_TRIPLETAP, 0)
           .tecla(BTN_TOOL_QUADTAP, 1)
           .ranura(1)
           .abs(ABS_MT_POSITION_Y, 1408)
           .syn(0.02)
           .eventos,
       // The untracked fingers sit at the centroid of the tracked ones.
       {{0, {{0, 0}, {0.5f, 0}}},
        {0.01, {{0, 0}, {0.5f, 0}, {0.25f, 0}}},
        {0.02, {{0, 0}, {0.5f, 1}, {0.25f, 0.5f}, {0.25f, 0.5f}}}}},
      {"teclasSinRanurasNoSonDedos",
       dosRanuras(),
       Flujo{}.tecla(BTN_TOOL_TRIPLETAP, 1).syn(0).eventos,
       {{0, {}}}},
      {"ejesQueNoEmpiezanEnCeroYFueraDeRango",
       dosRanuras(),
       Flujo{}.dedo(0, 1, 2472, 2408).dedo(1, 2, 9000, 0).syn(0).eventos,
       {{0, {{0.25f, 2.0f / 3.0f}, {1, 1}}}}},
      {"ejesQueCubrenTodoElRangoDe32Bits",
       {"", {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, 5, 5, false},
       Flujo{}.dedo(0, 1, INT32_MAX, INT32_MIN).dedo(1, 2, INT32_MIN, INT32_MAX).syn(0).eventos,
       {{0, {{1, 1}, {0, 0}}}}},
      {"sinRanurasTodosLosDedosEnLaPosicionUnicaContadosPorLaTecla",
       sinRanuras(),
       Flujo{}
           .tecla(BTN_TOOL_FINGER, 1)
           .abs(ABS_X, 500)
           .abs(ABS_Y, 250)
           .syn(0)
           .tecla(BTN_TOOL_FINGER, 0)
           .tecla(BTN_TOOL_TRIPLETAP, 1)
           // Protocol A's own reports of each finger, which say nothing more here.
           .abs(ABS_MT_POSITION_X, 900)
           .abs(ABS_MT_POSITION_Y, 900)
           .mt()
           .abs(ABS_X, 1000)
           .syn(0.01)
           // A change of count with both keys held a moment: the higher one counts.
           .tecla(BTN_TOOL_QUADTAP, 1)
           .syn(0.02)
           .tecla(BTN_TOOL_TRIPLETAP, 0)
           .tecla(BTN_TOOL_QUADTAP, 0)
           .syn(0.03)
           .eventos,
       {{0, {{0.25f, 0.75f}}},
        {0.01, {{0.5f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.75f}}},
        {0.02, {{0.5f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.75f}, {0.5f, 0.75f}}},
        {0.03, {}}}},
      {"ranurasFueraDeLasDeclaradasSeIgnoran",
       dosRanuras(),
       Flujo{}.dedo(2, 1, 1472, 1408).dedo(-1, 2, 1472, 1408).dedo(0, 3, 5472, 1408).syn(0).eventos,
       {{0, {{1, 1}}}}},
  };
}

class EnsambladorTest : public ::testing::TestWithParam<Caso> {};

TEST_P(EnsambladorTest, Cuadros) {
  const Caso& c = GetParam();
  auto cuadros = ensamblar(c.d, c.eventos);
  ASSERT_EQ(cuadros.size(), c.cuadros.size());
  for (std::size_t i = 0; i < cuadros.size(); ++i) {
    SCOPED_TRACE("cuadro " + std::to_string(i));
    EXPECT_NEAR(cuadros[i].marcaTiempo, c.cuadros[i].t, 1e-6);
    ASSERT_EQ(cuadros[i].dedos.size(), c.cuadros[i].dedos.size());
    for (std::size_t j = 0; j < cuadros[i].dedos.size(); ++j) {
      EXPECT_NEAR(cuadros[i].dedos[j].x, c.cuadros[i].dedos[j][0], 1e-5) << "dedo " << j;
      EXPECT_NEAR(cuadros[i].dedos[j].y, c.cuadros[i].dedos[j][1], 1e-5) << "dedo " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flujos, EnsambladorTest, ::testing::ValuesIn(casos()),
                         [](const auto& i) { return i.param.nombre; });

TEST(DescripcionTouchpadTest, RefusaLoQueNoPuedeEnsamblar) {
  auto d = touchpadComun();
  EXPECT_FALSE(motivoNoUsable(d));
  d.ranuras = 0;
  EXPECT_TRUE(motivoNoUsable(d));
  d = touchpadComun();
  d.y = {5, 5};
  EXPECT_TRUE(motivoNoUsable(d));
  // Without slots, the tool keys must tell two fingers or more, at a position with a range.
  EXPECT_FALSE(motivoNoUsable(sinRanuras()));
  d = sinRanuras();
  d.dedosHerramienta = 1;
  EXPECT_TRUE(motivoNoUsable(d));
  d = sinRanuras();
  d.xUnico = {};
  EXPECT_TRUE(motivoNoUsable(d));
}

}  // namespace
}  // namespace tramola::evdev
