/*
 * Runs the lid decision as a table: a base entry with the lid closed on battery is built, one case
 * alters a few of its fields, and the action returned by decidir is compared with the expected
 * one. The cases sit on both sides of the limits and set rules against each other, so they pin
 * down the order of the rules as well as their thresholds. A second test checks that the text form
 * of an action reads back to the same action and that near misses are refused.
 */
#include "lid/decision_tapa.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

using enum AccionTapa;

// Lid closed on battery, feature on, with limits that the cases change.
EntradaTapa cerradaConBateria() {
  // Left unchanged, this entry stays awake: 80 % is above the cutoff of 20 and no time has passed.
  // A case therefore needs to set just the fields its rule looks at.
  return EntradaTapa{.activo = true,
                     .tapaCerrada = true,
                     .enchufada = false,
                     .bateria = 80,
                     .segundosDesdeCierre = 0,
                     .segundosSinUso = 0,
                     .minutosBateria = 15,
                     .minutosEnchufada = 60,
                     .bateriaMinima = 20,
                     .minutosSistema = 10,
                     .otraAppPideDespierta = false};
}

TEST(DecisionTapa, CadaReglaEnSuOrdenYConSusBordes) {
  struct Caso {
    const char* nombre;
    // A plain function pointer is enough because the lambdas capture nothing; they work on the
    // entry passed by reference.
    void (*cambiar)(EntradaTapa&);
    AccionTapa esperada;
  };
  const Caso casos[] = {
      {"apagada da normal aunque la batería esté al 1 %",
       [](EntradaTapa& e) {
         // Battery 1 is under the cutoff of 20 and 1e6 s is past the 900 s limit, so either rule
         // would send it to sleep. Getting normal shows that the switch is looked at first.
         e.activo = false;
         e.bateria = 1;
         e.segundosDesdeCierre = e.segundosSinUso = 1e6;
       },
       normal},
      {"batería igual al corte duerme al instante", [](EntradaTapa& e) { e.bateria = 20; },
       dormirYa},
      {"batería un punto sobre el corte sigue despierta", [](EntradaTapa& e) { e.bateria = 21; },
       despierta},
      {"un décimo antes del límite sigue despierta",
       [](EntradaTapa& e) {
         // The limit is 15 min × 60 = 900 s. Battery 21 keeps the cutoff out of play, so time
         // alone decides between 899.9 and 900.
         e.bateria = 21;
         e.segundosDesdeCierre = e.segundosSinUso = 899.9;
       },
       despierta},
      {"justo en el límite duerme",
       [](EntradaTapa& e) {
         e.bateria = 21;
         e.segundosDesdeCierre = e.segundosSinUso = 900;
       },
       dormirYa},
      {"corte 0 no corta ni con la batería en 0",
       [](EntradaTapa& e) {
         // Zero turns the cutoff off. A bare "battery at or below cutoff" test would sleep here,
         // since 0 <= 0.
         e.bateriaMinima = 0;
         e.bateria = 0;
         e.segundosDesdeCierre = e.segundosSinUso = 899;
       },
       despierta},
      {"corte 0: el tiempo sigue mandando",
       [](EntradaTapa& e) {
         e.bateriaMinima = 0;
         e.bateria = 0;
         e.segundosDesdeCierre = e.segundosSinUso = 900;
       },
       dormirYa},
      {"enchufada no mira la batería y sin límite no duerme nunca",
       [](EntradaTapa& e) {
         e.enchufada = true;
         e.bateria = 5;
         // Zero minutes means no limit, not a limit already reached. Battery 5 would be under the
         // cutoff if the machine were unplugged.
         e.minutosEnchufada = 0;
         e.segundosDesdeCierre = e.segundosSinUso = 1e7;
       },
       despierta},
      {"enchufada con límite duerme al cumplirlo",
       [](EntradaTapa& e) {
         e.enchufada = true;
         e.segundosDesdeCierre = e.segundosSinUso = 3600;
       },
       dormirYa},
      {"cerrada hace poco aunque sin uso hace mucho",
       [](EntradaTapa& e) {
         // The limit is 5 × 60 = 300 s, and both counters must reach it: 10000 s idle does not
         // count while the lid has been closed for 30 s. The next case is the mirror image.
         e.minutosBateria = 5;
         e.segundosSinUso = 10000;
         e.segundosDesdeCierre = 30;
       },
       despierta},
      {"usada hace poco aunque cerrada hace mucho",
       [](EntradaTapa& e) {
         e.minutosBateria = 5;
         e.segundosSinUso = 20;
         e.segundosDesdeCierre = 10000;
       },
       despierta},
      {"un límite negativo es sin límite",
       [](EntradaTapa& e) {
         // Multiplied out this would be -300 s, which any elapsed time exceeds, so it has to be
         // treated like zero.
         e.minutosBateria = -5;
         e.segundosDesdeCierre = e.segundosSinUso = 1e7;
       },
       despierta},
      {"abierta y sin uso el tiempo del sistema duerme",
       [](EntradaTapa& e) {
         e.tapaCerrada = false;
         // With the lid open the system's 10 min apply, 600 s, rather than the 900 s of the
         // battery limit.
         e.segundosSinUso = 600;
       },
       dormirYa},
      {"abierta: otra aplicación que pide despierta gana",
       [](EntradaTapa& e) {
         e.tapaCerrada = false;
         e.segundosSinUso = 600;
         e.otraAppPideDespierta = true;
       },
       despierta},
      {"abierta: un pelo antes del tiempo del sistema",
       [](EntradaTapa& e) {
         e.tapaCerrada = false;
         e.segundosSinUso = 599.99;
       },
       despierta},
      {"abierta con el sistema que nunca duerme",
       [](EntradaTapa& e) {
         e.tapaCerrada = false;
         e.minutosSistema = 0;
         e.segundosSinUso = 1e7;
       },
       despierta},
      {"abierta no mira la batería",
       [](EntradaTapa& e) {
         e.tapaCerrada = false;
         e.bateria = 1;
       },
       despierta},
  };
  for (const auto& c : casos) {
    // A fresh entry for each case, so that no change leaks into the next one.
    auto e = cerradaConBateria();
    c.cambiar(e);
    EXPECT_EQ(DecisionTapa::decidir(e), c.esperada) << c.nombre;
  }
}

TEST(AccionTapa, SoloLasTresPalabrasExactas) {
  for (auto a : {normal, despierta, dormirYa}) EXPECT_EQ(accionTapaDesdeCrudo(valorCrudo(a)), a);
  EXPECT_EQ(valorCrudo(dormirYa), "dormirYa");
  // Matching is exact: letter case, surrounding spaces and the empty string all count as
  // differences.
  for (const char* otra : {"dormirya", "DormirYa", "", " normal", "normal "}) {
    EXPECT_EQ(accionTapaDesdeCrudo(otra), std::nullopt) << otra;
  }
}

}  // namespace
}  // namespace tramola
