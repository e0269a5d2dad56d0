/*
 * Plays scripted trackpad frames to the gesture recogniser and checks the actions it fires and the
 * record it keeps of a touch. A script is a list of frames carrying their own times, built with
 * `cuadro`, `mover` and `levantar`, and a touch is closed only by a lift. One table pairs scripts
 * with the actions expected; the other takes touches that fire nothing and names the rule that
 * stopped them. The remaining tests look at state, finger count, lift time and settings while a
 * touch is under way. In the positions used, a growing y is a move up.
 */
#include "engine/reconocedor_gestos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/guion_cuadros.h"

namespace tramola {
namespace {

using prueba::BancoGestos;
using prueba::Cuadro;
using prueba::cuadro;
using prueba::levantar;
using prueba::mover;
using prueba::unir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `ajustes` holds only what differs from the defaults. `esperado` is compared whole, so an extra
// action or another order fails too.
struct Caso {
  const char* nombre;
  std::vector<std::pair<const char*, Valor>> ajustes;
  std::vector<Cuadro> guion;
  std::vector<std::string> esperado;
};

const std::string kClick = "clickMedioSintetico";
// Has to match the text the bench puts in `acciones`: the action's name and the key's number.
std::string multimedia(std::uint32_t tecla) {
  return "teclaMultimedia " + std::to_string(tecla);
}
const std::string kPausa = multimedia(KEY_PLAYPAUSE);
const std::string kSubirVolumen = multimedia(KEY_VOLUMEUP);
const std::string kBajarVolumen = multimedia(KEY_VOLUMEDOWN);
const std::string kSubirBrillo = multimedia(KEY_BRIGHTNESSUP);
const std::string kBajarBrillo = multimedia(KEY_BRIGHTNESSDOWN);
const std::string kSiguiente = multimedia(KEY_NEXTSONG);
const std::string kAnterior = multimedia(KEY_PREVIOUSSONG);
// The flag tells the two apart: false opens Mission Control, true App Exposé.
const std::string kMissionControl = "abrirMissionControl false";
const std::string kAppExpose = "abrirMissionControl true";

// For taps, the clock starts with the third finger: in the one-by-one case it runs from 1.0 to
// 1.2, so the touch still clicks. The highest finger count decides, which is why three that become
// four give the pause and four that become three do no three-finger swipe. A fifth finger spoils
// the tap even after it has left. A frame at 0.35 has already ruled the tap out, so a lift stamped
// 0.25 cannot bring it back.
std::vector<Caso> casos() {
  // With the setting true, moving right gives the previous song. That is also the default: the
  // case where volume steps follow a song change sets nothing and expects `kAnterior`.
  const auto izquierdaSiguiente = [](bool v) {
    return std::vector<std::pair<const char*, Valor>>{{"cancionesIzquierdaSiguiente", v}};
  };
  // Volume and brightness fire once per 0.08 of travel, so 0.25 gives 3 steps and 0.2 gives 2. The
  // reference advances by the step, not to the fingers: from 0.3, the frame at 0.45 fires one and
  // leaves it at 0.38, so 0.47 is 0.09 away and fires another. Had it jumped to 0.45, the
  // remaining 0.02 would fire nothing. Songs need 0.15 and Mission Control 0.12, and these fire
  // once per touch however far the fingers go on.
  return {
      {"toque de tres dedos en 0,2 s",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.5, 0.5), levantar(0.2)},
       {kClick}},
      {"toque de tres dedos en 0,35 s",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.5, 0.5), levantar(0.35)},
       {}},
      {"toque de cuatro dedos en 0,2 s",
       {},
       {cuadro(0, 4, 0.5, 0.5), cuadro(0.1, 4, 0.5, 0.5), levantar(0.2)},
       {kPausa}},
      {"toque de cuatro dedos en 0,35 s",
       {},
       {cuadro(0, 4, 0.5, 0.5), cuadro(0.3, 4, 0.5, 0.5), levantar(0.35)},
       {}},
      {"un cuadro pasados 0,3 s descarta el toque aunque el levantamiento llegue con hora anterior",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.35, 3, 0.5, 0.5), levantar(0.25)},
       {}},
      {"toque con el clic medio apagado",
       {{"gestoClickMedio", false}},
       {cuadro(0, 3, 0.5, 0.5), levantar(0.1)},
       {}},
      {"toque con la pausa apagada",
       {{"gestoPausa", false}},
       {cuadro(0, 4, 0.5, 0.5), levantar(0.1)},
       {}},
      {"dedos que llegan de a uno: el reloj arranca con el tercero",
       {},
       {cuadro(0, 1, 0.5, 0.5), cuadro(0.5, 2, 0.5, 0.5), cuadro(1.0, 3, 0.5, 0.5),
        cuadro(1.1, 3, 0.5, 0.5), levantar(1.2)},
       {kClick}},
      {"un quinto dedo por un cuadro",
       {},
       {cuadro(0, 4, 0.5, 0.5), cuadro(0.05, 5, 0.5, 0.5), cuadro(0.1, 4, 0.5, 0.5),
        levantar(0.15)},
       {}},
      {"deriva de 0,04",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.54, 0.5), levantar(0.2)},
       {kClick}},
      {"deriva de 0,06",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.56, 0.5), levantar(0.2)},
       {}},
      {"tres que pasan a cuatro",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 4, 0.5, 0.5), levantar(0.2)},
       {kPausa}},
      {"cuatro dedos suben 0,25",
       {},
       unir({mover(0, 4, 0.5, 0.3, 0.5, 0.55, 0.5), {levantar(0.52)}}),
       {kSubirVolumen, kSubirVolumen, kSubirVolumen}},
      {"cuatro dedos bajan 0,2",
       {},
       unir({mover(0, 4, 0.5, 0.6, 0.5, 0.4, 0.5), {levantar(0.52)}}),
       {kBajarVolumen, kBajarVolumen}},
      {"la referencia avanza exactamente 0,08 por paso",
       {},
       {cuadro(0, 4, 0.5, 0.3), cuadro(0.05, 4, 0.5, 0.45), cuadro(0.1, 4, 0.5, 0.47),
        levantar(0.15)},
       {kSubirVolumen, kSubirVolumen}},
      {"brillo: tres dedos suben en el borde",
       {},
       unir({mover(0, 3, 0.9, 0.3, 0.9, 0.4, 0.2), {levantar(0.25)}}),
       {kSubirBrillo}},
      {"brillo: tres dedos bajan en el borde",
       {},
       unir({mover(0, 3, 0.9, 0.5, 0.9, 0.4, 0.2), {levantar(0.25)}}),
       {kBajarBrillo}},
      {"la zona de brillo sigue el ajuste",
       {{"zonaBrillo", 0.05}},
       unir({mover(0, 3, 0.9, 0.3, 0.9, 0.45, 0.2), {levantar(0.25)}}),
       {kMissionControl}},
      {"brillo apagado en la zona: nada",
       {{"gestoBrillo", false}},
       unir({mover(0, 3, 0.9, 0.3, 0.9, 0.6, 0.3), {levantar(0.35)}}),
       {}},
      {"fuera de la zona, subir abre Mission Control una vez",
       {},
       unir({mover(0, 3, 0.7, 0.3, 0.7, 0.8, 0.4), {levantar(0.45)}}),
       {kMissionControl}},
      {"fuera de la zona, bajar abre App Exposé",
       {},
       unir({mover(0, 3, 0.7, 0.6, 0.7, 0.45, 0.2), {levantar(0.25)}}),
       {kAppExpose}},
      {"Mission Control apagado",
       {{"gestoMissionControl", false}},
       unir({mover(0, 3, 0.7, 0.3, 0.7, 0.8, 0.4), {levantar(0.45)}}),
       {}},
      {"a la derecha con izquierda-siguiente apagado: siguiente, una vez",
       izquierdaSiguiente(false),
       unir({mover(0, 4, 0.3, 0.5, 0.46, 0.5, 0.2),
             mover(0.21, 4, 0.46, 0.5, 0.8, 0.5, 0.3),
             {levantar(0.55)}}),
       {kSiguiente}},
      {"a la derecha con izquierda-siguiente encendido: anterior",
       izquierdaSiguiente(true),
       unir({mover(0, 4, 0.3, 0.5, 0.46, 0.5, 0.2), {levantar(0.25)}}),
       {kAnterior}},
      {"a la izquierda con izquierda-siguiente encendido: siguiente",
       izquierdaSiguiente(true),
       unir({mover(0, 4, 0.6, 0.5, 0.44, 0.5, 0.2), {levantar(0.25)}}),
       {kSiguiente}},
      {"canciones apagado",
       {{"gestoCanciones", false}},
       unir({mover(0, 4, 0.3, 0.5, 0.6, 0.5, 0.2), {levantar(0.25)}}),
       {}},
      {"un paso de volumen impide el cambio de canción",
       {},
       unir({mover(0, 4, 0.5, 0.3, 0.5, 0.4, 0.1),
             mover(0.12, 4, 0.5, 0.4, 0.8, 0.4, 0.2),
             {levantar(0.35)}}),
       {kSubirVolumen}},
      {"un cambio de canción no impide pasos de volumen",
       {},
       unir({mover(0, 4, 0.4, 0.3, 0.56, 0.3, 0.2),
             mover(0.22, 4, 0.56, 0.3, 0.56, 0.6, 0.3),
             {levantar(0.55)}}),
       {kAnterior, kSubirVolumen, kSubirVolumen, kSubirVolumen}},
      {"deslizar y levantar enseguida: Mission Control, sin clic",
       {},
       unir({mover(0, 3, 0.5, 0.3, 0.5, 0.45, 0.1), {levantar(0.12)}}),
       {kMissionControl}},
      {"cuatro dedos que quedan en tres no hacen gestos de tres",
       {},
       unir({{cuadro(0, 4, 0.5, 0.3)}, mover(0.05, 3, 0.5, 0.3, 0.5, 0.6, 0.3), {levantar(0.4)}}),
       {}},
  };
}

TEST(ReconocedorGestos, GuionesDeCuadros) {
  for (const auto& c : casos()) {
    SCOPED_TRACE(c.nombre);
    // A new bench for each case, so neither settings nor the record of a touch carry over.
    BancoGestos b;
    for (const auto& [clave, valor] : c.ajustes) b.ajustar(clave, valor);
    b.enviar(c.guion);
    EXPECT_EQ(b.acciones, c.esperado);
    EXPECT_EQ(b.reconocedor.dedosActuales(), 0);
  }
}

// A touch that fired nothing, as the recogniser records it at the lift: the rule, the gesture it
// is about, and the figure that broke the rule against its bound.
struct CasoRegla {
  const char* nombre;
  std::vector<std::pair<const char*, Valor>> ajustes;
  std::vector<Cuadro> guion;  // ends with the lift
  Regla regla;
  Gesto gesto;
  // In the unit of the rule: fingers, seconds, travel, or a position for `fueraZonaBrillo`. Both
  // figures are 0 for a switch that is off, which has nothing to measure.
  double medida;
  double limite;
};

// A touch may break several rules, and the table fixes which one is reported. Mission Control
// switched off at x 0.7 is put down to the brightness zone, whose edge is 1 − 0.2 = 0.8, and not
// to the switch. A quick 0.1 sideways with four fingers is past the 0.05 drift bound but counts as
// a song swipe short of 0.15, while a quick 0.06 with three is drift. The slow brightness move had
// gone 0.03 when the tap's 0.3 s ran out, so it is measured against the 0.08 step.
TEST(ReconocedorGestos, ElRegistroDiceQueReglaFrenoElToque) {
  const std::vector<CasoRegla> casos{
      {"dos dedos",
       {},
       {cuadro(0, 2, 0.5, 0.5), levantar(0.1)},
       Regla::pocosDedos,
       Gesto::ninguno,
       2,
       3},
      {"un quinto dedo por un cuadro",
       {},
       {cuadro(0, 4, 0.5, 0.5), cuadro(0.05, 5, 0.5, 0.5), cuadro(0.1, 4, 0.5, 0.5),
        levantar(0.15)},
       Regla::cincoDedos,
       Gesto::ninguno,
       5,
       5},
      {"toque de tres dedos en 0,35 s",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.5, 0.5), levantar(0.35)},
       Regla::lento,
       Gesto::clickMedio,
       0.35,
       0.3},
      {"deriva de 0,06",
       {},
       {cuadro(0, 3, 0.5, 0.5), cuadro(0.1, 3, 0.56, 0.5), levantar(0.2)},
       Regla::deriva,
       Gesto::clickMedio,
       0.06,
       0.05},
      // Past the tap's window before it went 0.05: not a tap that drifted but a swipe too short.
      {"un corrimiento lento",
       {},
       unir({mover(0, 3, 0.5, 0.3, 0.5, 0.37, 0.6), {levantar(0.65)}}),
       Regla::recorridoCorto,
       Gesto::missionControl,
       0.07,
       0.12},
      {"toque con el clic medio apagado",
       {{"gestoClickMedio", false}},
       {cuadro(0, 3, 0.5, 0.5), levantar(0.1)},
       Regla::interruptorApagado,
       Gesto::clickMedio,
       0,
       0},
      {"toque con la pausa apagada",
       {{"gestoPausa", false}},
       {cuadro(0, 4, 0.5, 0.5), levantar(0.1)},
       Regla::interruptorApagado,
       Gesto::pausa,
       0,
       0},
      {"cuatro dedos que quedan en tres y suben",
       {},
       unir({{cuadro(0, 4, 0.5, 0.3)}, mover(0.05, 3, 0.5, 0.3, 0.5, 0.6, 0.3), {levantar(0.4)}}),
       Regla::cambioDedos,
       Gesto::ninguno,
       0.3,
       0.05},
      {"tres dedos de costado",
       {},
       unir({mover(0, 3, 0.3, 0.5, 0.6, 0.5, 0.2), {levantar(0.25)}}),
       Regla::sinGesto,
       Gesto::ninguno,
       0.3,
       0},
      {"brillo apagado en la zona",
       {{"gestoBrillo", false}},
       unir({mover(0, 3, 0.9, 0.3, 0.9, 0.6, 0.3), {levantar(0.35)}}),
       Regla::interruptorApagado,
       Gesto::brillo,
       0,
       0},
      {"Mission Control apagado, fuera de la zona",
       {{"gestoMissionControl", false}},
       unir({mover(0, 3, 0.7, 0.3, 0.7, 0.8, 0.4), {levantar(0.45)}}),
       Regla::fueraZonaBrillo,
       Gesto::missionControl,
       0.7,
       0.8},
      {"volumen apagado",
       {{"gestoVolumen", false}},
       unir({mover(0, 4, 0.5, 0.3, 0.5, 0.55, 0.5), {levantar(0.52)}}),
       Regla::interruptorApagado,
       Gesto::volumen,
       0,
       0},
      {"canción: 0,1 de costado",
       {},
       unir({mover(0, 4, 0.3, 0.5, 0.4, 0.5, 0.2), {levantar(0.25)}}),
       Regla::recorridoCorto,
       Gesto::canciones,
       0.1,
       0.15},
      {"brillo: 0,06 hacia arriba, despacio",
       {},
       unir({mover(0, 3, 0.9, 0.3, 0.9, 0.36, 0.6), {levantar(0.65)}}),
       Regla::recorridoCorto,
       Gesto::brillo,
       0.06,
       0.08},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    BancoGestos b;
    for (const auto& [clave, valor] : c.ajustes) b.ajustar(clave, valor);
    b.enviar(c.guion);
    EXPECT_THAT(b.acciones, IsEmpty());
    const RegistroToque& t = b.reconocedor.toque();
    EXPECT_EQ(b.reconocedor.estado(), EstadoToque::reposo);
    EXPECT_EQ(t.disparos, 0u);
    // Compared by name so that a failure prints the rule and not a number.
    EXPECT_EQ(nombreRegla(t.regla), nombreRegla(c.regla));
    EXPECT_EQ(t.gesto, c.gesto);
    // Travel is worked out in floating point, where 0.56 − 0.5 need not be exactly 0.06.
    EXPECT_NEAR(t.medida, c.medida, 1e-4);
    EXPECT_NEAR(t.limite, c.limite, 1e-4);
  }
}

TEST(ReconocedorGestos, ElEstadoYElRegistroSiguenAlToque) {
  BancoGestos b;
  EXPECT_EQ(b.reconocedor.estado(), EstadoToque::reposo);
  // Fingers arrive one by one: the touch starts with the first, the tap's clock with the third.
  b.enviar({cuadro(0, 1, 0.5, 0.3), cuadro(0.5, 3, 0.5, 0.3)});
  EXPECT_EQ(b.reconocedor.estado(), EstadoToque::posibleToque);
  // 0.06 up from 0.3 is past the 0.05 drift bound: the tap is out, though no gesture has fired
  // yet.
  b.enviar({cuadro(0.55, 3, 0.5, 0.36)});
  EXPECT_EQ(b.reconocedor.estado(), EstadoToque::sinToque);
  // Travel counts from 0.3, where the three fingers were first seen, and not from 0.36, hence the
  // −0.2 recorded when they end at 0.1.
  b.enviar(mover(0.6, 3, 0.5, 0.36, 0.5, 0.1, 0.2));
  EXPECT_EQ(b.reconocedor.estado(), EstadoToque::conGesto);
  b.enviar({levantar(0.85)});
  EXPECT_EQ(b.reconocedor.estado(), EstadoToque::reposo);
  EXPECT_THAT(b.acciones, ElementsAre(kAppExpose));
  const RegistroToque& t = b.reconocedor.toque();
  EXPECT_EQ(t.inicio, 0);
  EXPECT_EQ(t.tiempoInicio, 0.5);
  EXPECT_EQ(t.fin, 0.85);
  EXPECT_EQ(t.dedos, 3);
  EXPECT_NEAR(t.dy, -0.2, 1e-4);  // the furthest, wherever the fingers ended
  EXPECT_EQ(t.disparos, 1u);
  // `descarte` tells why the tap was ruled out and is kept even though a gesture fired; `regla`
  // stays empty because the touch did something.
  EXPECT_EQ(t.descarte, Regla::deriva);
  EXPECT_EQ(t.regla, Regla::ninguna);

  // A new touch starts a new record; every step counts.
  b.enviar(unir({mover(1, 4, 0.5, 0.3, 0.5, 0.55, 0.5), {levantar(1.52)}}));
  EXPECT_EQ(b.reconocedor.toque().inicio, 1);
  EXPECT_EQ(b.reconocedor.toque().disparos, 3u);
  EXPECT_EQ(b.reconocedor.toque().descarte, Regla::deriva);
  // A tap that fired ruled out nothing.
  b.enviar({cuadro(2, 3, 0.5, 0.5), levantar(2.1)});
  EXPECT_EQ(b.reconocedor.toque().disparos, 1u);
  EXPECT_EQ(b.reconocedor.toque().descarte, Regla::ninguna);
  EXPECT_EQ(b.reconocedor.toque().regla, Regla::ninguna);
}

TEST(ReconocedorGestos, DedosActualesSigueAlMaximoDeLaSecuencia) {
  BancoGestos b;
  b.enviar({cuadro(0, 2, 0.5, 0.5)});
  EXPECT_EQ(b.reconocedor.dedosActuales(), 2);
  // Dropping to three leaves the count at four until the lift, so fingers leaving one by one do
  // not turn the touch into a three-finger one.
  b.enviar({cuadro(0.1, 4, 0.5, 0.5), cuadro(0.2, 3, 0.5, 0.5)});
  EXPECT_EQ(b.reconocedor.dedosActuales(), 4);
  b.enviar({levantar(0.3), levantar(0.4)});
  EXPECT_EQ(b.reconocedor.dedosActuales(), 0);
}

TEST(ReconocedorGestos, UltimoLevantamientoEsLaHoraDeParedYSoloConTresDedosOMas) {
  BancoGestos b;
  // Frame timestamps run on the framework's own clock, far from the wall clock.
  const double base = 5000;
  b.e.avanzarHasta(2.0);
  b.enviarUno(prueba::dedos(2, 0.5, 0.5), base);
  b.enviarUno({}, base + 0.1);
  // Two fingers are too few to be recorded, so the value is still the initial 0.
  EXPECT_EQ(b.reconocedor.ultimoLevantamiento(), 0.0);

  b.e.avanzarHasta(3.0);
  b.enviarUno(prueba::dedos(3, 0.5, 0.5), base + 1);
  // One finger left is not yet a lift: the time is taken at the empty frame, at 3.5 and not at
  // 3.0.
  b.enviarUno(prueba::dedos(1, 0.5, 0.5), base + 1.1);  // fingers lifting one by one
  b.e.avanzarHasta(3.5);
  b.enviarUno({}, base + 1.2);
  EXPECT_EQ(b.reconocedor.ultimoLevantamiento(), b.e.reloj.ahora());
  // A later empty frame changes nothing.
  b.e.avanzarHasta(4.0);
  b.enviarUno({}, base + 2);
  // Spelled out as a number because the clock itself now stands at 4.0.
  EXPECT_EQ(b.reconocedor.ultimoLevantamiento(), sim::kInicioPared + 3.5);
}

TEST(ReconocedorGestos, LosAjustesSeLeenDeNuevoEnCadaCuadro) {
  BancoGestos b;
  // 0.1 of travel fires one step and leaves the reference at 0.38.
  b.enviar(mover(0, 4, 0.5, 0.3, 0.5, 0.4, 0.1));
  EXPECT_THAT(b.acciones, ElementsAre(kSubirVolumen));
  b.ajustar("gestoVolumen", false);
  b.enviar(mover(0.12, 4, 0.5, 0.4, 0.5, 0.6, 0.1));
  EXPECT_EQ(b.acciones.size(), 1u);
  // Switched back on mid-sequence: the travel since the last step counts from the next frame.
  b.ajustar("gestoVolumen", true);
  // The fingers have not moved since the last frame; the step comes from the 0.6 − 0.38 = 0.22
  // built up while the switch was off. That would hold two steps of 0.08, but this single frame
  // fires only one.
  b.enviar({cuadro(0.24, 4, 0.5, 0.6)});
  EXPECT_THAT(b.acciones, ElementsAre(kSubirVolumen, kSubirVolumen));
}

}  // namespace
}  // namespace tramola
