/*
 * Checks when the hidutil utility is run to remove or restore the Caps Lock delay, and how the
 * bloqMayusCambiado flag remembers that a restoration is still owed. The tests write the choice to
 * the preferences, then call iniciar or ajustar to have it applied, and move a virtual clock. The
 * simulated desktop logs the runs with their times, and that log is what they compare.
 */
#include "engine/bloq_mayus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kSinDemora = R"({"CapsLockDelayOverride":0})";
const std::string kDemoraDelSistema = R"({"CapsLockDelayOverride":75})";

class BloqMayusTest : public ::testing::Test {
 protected:
  BloqMayusTest() { registrarValoresPorOmision(e.preferencias); }

  // The delay each run of the utility asked for, with the time it ran.
  std::vector<std::pair<double, std::string>> corridas() const {
    // Checks the fixed part of the command line on the way, so callers compare just the time and
    // the JSON argument.
    std::vector<std::pair<double, std::string>> r;
    for (const auto& ef : e.bitacora.efectos("proceso")) {
      EXPECT_EQ(ef.campos["ruta"], "/usr/bin/hidutil");
      EXPECT_EQ(ef.campos["args"].size(), 3u);
      EXPECT_EQ(ef.campos["args"][0], "property");
      EXPECT_EQ(ef.campos["args"][1], "--set");
      r.emplace_back(ef.t, ef.campos["args"][2].get<std::string>());
    }
    return r;
  }
  std::optional<Valor> cambiado() const { return e.preferencias.objeto("bloqMayusCambiado"); }
  void elegir(bool sinDemora) { e.preferencias.escribir("bloqMayusSinDemora", sinDemora); }

  sim::Escritorio e;
  BloqMayus bloq{e.preferencias, e.cola, e.notificaciones, e.demoraBloqMayus};
};

TEST(BloqMayusArranque, AplicaLaEleccionOLaRestauracionPendiente) {
  struct Caso {
    const char* nombre;
    bool sinDemora;
    std::optional<bool> cambiadoAntes;
    std::vector<std::string> corridas;
    std::optional<Valor> cambiadoDespues;
  };
  // A flag left at true with the choice off means the delay was changed and not yet put back, so
  // starting restores it and clears the flag. When the key was absent it must stay absent, which
  // nullopt tells apart from a stored false.
  const Caso casos[] = {
      {"activa", true, std::nullopt, {kSinDemora}, true},
      {"activa y ya cambiada", true, true, {kSinDemora}, true},
      {"desactivada con restauración pendiente", false, true, {kDemoraDelSistema}, false},
      {"desactivada sin nada pendiente", false, false, {}, false},
      {"nunca usada", false, std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    sim::Escritorio e;
    registrarValoresPorOmision(e.preferencias);
    e.preferencias.escribir("bloqMayusSinDemora", c.sinDemora);
    if (c.cambiadoAntes) e.preferencias.escribir("bloqMayusCambiado", *c.cambiadoAntes);
    BloqMayus bloq{e.preferencias, e.cola, e.notificaciones, e.demoraBloqMayus};
    bloq.iniciar();
    std::vector<std::string> hechas;
    for (const auto& ef : e.bitacora.efectos("proceso")) hechas.push_back(ef.campos["args"][2]);
    EXPECT_EQ(hechas, c.corridas);
    EXPECT_EQ(e.preferencias.objeto("bloqMayusCambiado"), c.cambiadoDespues);
  }
}

TEST_F(BloqMayusTest, ActivaSeReaplicaCada300SegundosYTrasCadaDespertar) {
  elegir(true);
  bloq.iniciar();
  // The wake at 450 adds a run without moving the period: the next one comes at 600, not at 750.
  e.avanzarHasta(450);
  e.despertar();
  e.avanzar(0);
  e.avanzarHasta(700);
  EXPECT_THAT(corridas(), ElementsAre(std::pair{0.0, kSinDemora}, std::pair{300.0, kSinDemora},
                                      std::pair{450.0, kSinDemora}, std::pair{600.0, kSinDemora}));
  EXPECT_EQ(cambiado(), Valor(true));
}

TEST_F(BloqMayusTest, ElInterruptorAplicaYRestauraUnaVezYDesactivadaNoHaceNadaMas) {
  bloq.iniciar();
  e.avanzarHasta(10);
  elegir(true);
  bloq.ajustar(false);
  EXPECT_EQ(cambiado(), Valor(true));
  e.avanzarHasta(20);
  elegir(false);
  bloq.ajustar(false);
  EXPECT_EQ(cambiado(), Valor(false));
  // Ticks and wakes leave the system's delay alone from now on.
  e.avanzarHasta(650);
  e.despertar();
  e.avanzarHasta(1000);
  // The flag is already false, so one more call finds nothing to restore and the list below stays
  // at two runs.
  bloq.ajustar(false);
  EXPECT_THAT(corridas(),
              ElementsAre(std::pair{10.0, kSinDemora}, std::pair{20.0, kDemoraDelSistema}));
}

TEST_F(BloqMayusTest, SinLaUtilidadElEstadoPedidoQuedaGuardadoYNoSeDiceNada) {
  e.procesos.quitar(kRutaHidutil);
  elegir(true);
  bloq.iniciar();
  // The flag follows what was asked for and not what a run achieved: it goes to true and back to
  // false although no process was started.
  EXPECT_EQ(cambiado(), Valor(true));
  elegir(false);
  bloq.ajustar(false);
  EXPECT_EQ(cambiado(), Valor(false));
  EXPECT_THAT(corridas(), IsEmpty());
  EXPECT_THAT(e.registro.lineas(), IsEmpty());
}

}  // namespace
}  // namespace tramola
