#include "backends/sim/pantallas_sim.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

// The screens a scenario gives, y up from the first one's bottom, are kept y down from its top;
// frames placed on them go back to the scenario's form in the transcript.
TEST(PantallasSim, LaFormaDelEscenarioVaYVuelve) {
  sim::PantallasSim p;
  // The first screen with a menu bar; a second one above it, shifted right, with a Dock of 40.
  p.fijarEnFormaEscenario({Pantalla{{0, 0, 1440, 900}, {0, 0, 1440, 875}},
                           Pantalla{{200, 900, 1920, 1080}, {200, 940, 1920, 1015}}});
  EXPECT_EQ(p.pantallas(), (std::vector<Pantalla>{
                               {{0, 0, 1440, 900}, {0, 25, 1440, 875}},
                               {{200, -1080, 1920, 1080}, {200, -1055, 1920, 1015}},
                           }));
  EXPECT_EQ(p.pantallaPrincipal(), p.pantallas()[0]);
  const Rect enPantalla{300, 100, 200, 50};
  EXPECT_EQ(p.enFormaEscenario(enPantalla), (Rect{300, 750, 200, 50}));
  EXPECT_EQ(p.desdeFormaEscenario(p.enFormaEscenario(enPantalla)), enPantalla);

  // A first screen that does not start at 0: its top edge is still y 0 here.
  p.fijarEnFormaEscenario({Pantalla{{0, -100, 800, 600}, {0, -100, 800, 600}}});
  EXPECT_EQ(p.pantallas()[0].marco, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(p.enFormaEscenario({0, 0, 800, 600}), (Rect{0, -100, 800, 600}));
}

}  // namespace
}  // namespace tramola
