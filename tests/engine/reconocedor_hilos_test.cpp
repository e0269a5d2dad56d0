// Frames arrive on the framework's threads while the main thread reads the published values,
// rebuilds the settings snapshot and runs the queued actions. Meant for the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/guion_cuadros.h"

namespace tramola {
namespace {

using prueba::BancoGestos;
using prueba::mover;

TEST(ReconocedorHilos, CuadrosDesdeOtrosHilosMientrasElPrincipalLeeYReconstruye) {
  BancoGestos b;
  std::atomic<bool> listo{false};
  auto alimentar = [&](std::uintptr_t dispositivo) {
    auto toque = prueba::aDedos(prueba::dedos(4, 0.5, 0.5));
    double t = 0;
    for (int ronda = 0; ronda < 300; ++ronda) {
      // Four fingers up (volume steps), a lift, then a quick tap (play / pause).
      for (const auto& c : mover(t, 4, 0.5, 0.2, 0.5, 0.6, 0.1)) {
        b.reconocedor.alRecibirCuadro(DispositivoMT{dispositivo}, prueba::aDedos(c.dedos), c.t);
      }
      b.reconocedor.alRecibirCuadro(DispositivoMT{dispositivo}, {}, t + 0.15);
      b.reconocedor.alRecibirCuadro(DispositivoMT{dispositivo}, toque, t + 0.2);
      b.reconocedor.alRecibirCuadro(DispositivoMT{dispositivo}, {}, t + 0.25);
      t += 1;
    }
  };
  std::thread uno([&] { alimentar(1); });
  std::thread otro([&] { alimentar(2); });
  std::thread fin([&] {
    uno.join();
    otro.join();
    listo = true;
  });

  std::int64_t lecturas = 0;
  bool volumen = true;
  while (!listo) {
    lecturas += b.reconocedor.dedosActuales();
    lecturas += b.reconocedor.ultimoLevantamiento() > 0;
    volumen = !volumen;
    b.ajustar("gestoVolumen", volumen);  // rebuilds the snapshot
    b.e.avanzar(0.001);                  // runs the queued actions
  }
  fin.join();
  b.e.avanzar(0);
  EXPECT_EQ(b.reconocedor.dedosActuales(), 0);
  EXPECT_FALSE(b.acciones.empty());
  EXPECT_GE(lecturas, 0);
}

}  // namespace
}  // namespace tramola
