// What the key path pays on Wayland to learn the front application: bundleDelFrente() and
// hayVentanaAlFrente() of the Wayland workspace, over a stand-in adapter whose front window was
// set beforehand (an adapter keeps it from the desktop's notifications). And, off the key path,
// what a change of the front window costs the workspace: the desktop entry found again.
//
// The key path's figures are per call: the median and the 99th percentile over 200 runs, each the
// mean of many calls (one call is shorter than the clock's own cost), and the same over 20,000
// single calls timed one by one (an upper bound: each includes reading the clock).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "asignaciones.h"
#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/linux/wayland/espacio_trabajo_wayland.h"
#include "backends/posix/utiles_posix.h"
#include "percentil.h"

namespace tramola {
namespace {

using linux_::FrenteWayland;

// One desktop entry for the front application, in a data folder of this process's own: GIO
// reads the XDG folders once per process.
struct Datos {
  Datos() {
    const std::string apps = carpeta.ruta() + "/applications";
    std::filesystem::create_directories(apps);
    posix::prueba::escribirArchivo(apps + "/org.example.Editor.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Editor\n"
                                   "Exec=/bin/true\nStartupWMClass=editor-viejo\n");
    ::setenv("XDG_DATA_HOME", carpeta.ruta().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (carpeta.ruta() + "/sistema").c_str(), 1);
  }
  posix::prueba::CarpetaTemporal carpeta;
};

struct Banco {
  Banco() { adaptador.fijarFrente(FrenteWayland{"org.example.Editor", 4242, "Sin título", 1}); }
  linux_::prueba::EscritorioFalso adaptador;
  posix::prueba::RegistroMemoria registro;
  linux_::EspacioTrabajoWayland espacio{adaptador, registro};
};

Banco& banco() {
  static Datos datos;
  static Banco b;
  return b;
}

void percentiles(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("p50", [](const std::vector<double>& v) { return banco::percentil(v, 0.5); })
      ->ComputeStatistics("p99",
                          [](const std::vector<double>& v) { return banco::percentil(v, 0.99); })
      ->ReportAggregatesOnly(true);
}

// What the key path asks: the front application's id (a browser? an exception?) and whether a
// window is there to arrange.
bool preguntaDeLaTecla(const EspacioTrabajo& e) {
  const std::string_view id = e.bundleDelFrente();
  benchmark::DoNotOptimize(id.data());
  return e.hayVentanaAlFrente() && !id.empty();
}

void BM_FrenteEnLaTecla(benchmark::State& state) {
  Banco& b = banco();
  if (b.espacio.bundleDelFrente() != "org.example.Editor") {
    state.SkipWithError("the front application is not the entry's");
    return;
  }
  const auto antes = banco::asignaciones();
  for (auto _ : state) benchmark::DoNotOptimize(preguntaDeLaTecla(b.espacio));
  state.counters["asignaciones/tecla"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrenteEnLaTecla)->Repetitions(200)->Unit(benchmark::kNanosecond)->Apply(percentiles);

void BM_FrenteEnLaTeclaCadaUna(benchmark::State& state) {
  Banco& b = banco();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(preguntaDeLaTecla(b.espacio));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_FrenteEnLaTeclaCadaUna)
    ->Iterations(1)
    ->Repetitions(20000)
    ->UseManualTime()
    ->Unit(benchmark::kNanosecond)
    ->Apply(percentiles);

// Off the key path: the desktop says another window has the keyboard, and the workspace finds
// its entry, alternating between two applications it has seen before (kept) or, as the worst
// case, an app id no entry names (every lookup made again).
void BM_CambioDeFrente(benchmark::State& state, const char* otro) {
  Banco& b = banco();
  std::uint32_t n = 10;
  for (auto _ : state) {
    b.adaptador.fijarFrente(FrenteWayland{(n & 1) ? otro : "org.example.Editor", 4242, "", ++n});
    benchmark::DoNotOptimize(b.espacio.bundleDelFrente().data());
  }
}
BENCHMARK_CAPTURE(BM_CambioDeFrente, conocida, "editor-viejo")
    ->Repetitions(20)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(percentiles);
BENCHMARK_CAPTURE(BM_CambioDeFrente, sin_entrada, "no.instalada")
    ->Repetitions(20)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(percentiles);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
