// One action posted through the virtual device's output, up to the seam where the evdev events
// would be written to /dev/uinput: the middle click of a three-finger tap, a volume step, and "@"
// typed with Shift. The seam only keeps the last event, so what is measured is the translation
// from the platform's events to evdev's. Reports heap allocations per action.
//
//   build/release/bench/bench_salida_uinput --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <linux/input.h>

#include "asignaciones.h"
#include "backends/linux/evdev/salida_uinput.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/acciones_teclas.h"

namespace tramola {
namespace {

class UltimoEvento final : public linux_::DestinoEvdev {
 public:
  int escribir(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) override {
    ultimo = {{}, tipo, codigo, valor};
    ++cantidad;
    return 0;
  }
  input_event ultimo{};
  std::uint64_t cantidad = 0;
};

class SinRegistro final : public RegistroSistema {
 public:
  void escribir(std::string_view) override { ++lineas; }
  int lineas = 0;
};

struct Banco {
  UltimoEvento destino;
  SinRegistro registro;
  linux_::SalidaUinput salida{destino, registro};
  sim::Escritorio escritorio;
  AccionesGestos gestos{salida, escritorio.dock};
  AccionesTeclas teclas{salida, escritorio.espacio, registro, escritorio.dock};
};

template <class F>
void medir(benchmark::State& state, std::uint64_t eventosPorAccion, F accion) {
  Banco b;
  accion(b);  // anything done once, before counting
  const auto antes = banco::asignaciones();
  const auto escritosAntes = b.destino.cantidad;
  for (auto _ : state) {
    accion(b);
    benchmark::DoNotOptimize(b.destino.ultimo);
  }
  state.counters["asignaciones/accion"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
  if (b.destino.cantidad - escritosAntes != eventosPorAccion * state.iterations()) {
    state.SkipWithError("not every event reached the seam");
  }
  if (b.registro.lineas != 0) state.SkipWithError("something was refused");
}

void ClickMedio(benchmark::State& state) {
  medir(state, 4, [](Banco& b) { b.gestos.ejecutar(tramola::ClickMedio{}); });
}
void SubirVolumen(benchmark::State& state) {
  medir(state, 4,
        [](Banco& b) { b.gestos.ejecutar(TeclaMultimedia{tecla_multimedia::kSubirVolumen}); });
}
void EscribirArroba(benchmark::State& state) {
  medir(state, 8, [](Banco& b) { b.teclas.escribirArroba(); });
}

BENCHMARK(ClickMedio);
BENCHMARK(SubirVolumen);
BENCHMARK(EscribirArroba);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
