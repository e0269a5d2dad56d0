// Cost of the title normalisation that Esc runs on every button it looks at, and of the window
// target that every fill computes.
//
//   build/release/bench/bench_accesibilidad --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "accessibility/arreglo_ventanas.h"
#include "accessibility/carteles_esc.h"

namespace tramola {
namespace {

void normalizar(benchmark::State& estado, std::string titulo) {
  for (auto _ : estado) {
    benchmark::DoNotOptimize(titulo);
    auto r = normalizarTitulo(titulo);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(normalizar, ascii, std::string("Not Now."));
BENCHMARK_CAPTURE(normalizar, ascii_largo, std::string("  Remind Me Later\n"));
BENCHMARK_CAPTURE(normalizar, acentos_y_elipsis, std::string("  Recordármelo más tarde… "));
BENCHMARK_CAPTURE(normalizar, apostrofo, std::string("Don\u2019t Save"));

void destino(benchmark::State& estado, std::vector<Pantalla> pantallas, Rect ventana) {
  for (auto _ : estado) {
    benchmark::DoNotOptimize(pantallas.data());
    benchmark::DoNotOptimize(ventana);
    auto r = marcoDestino(pantallas, ventana);
    benchmark::DoNotOptimize(r);
  }
}
const Pantalla kPortatil{{0, 0, 1440, 900}, {0, 25, 1440, 875}};
BENCHMARK_CAPTURE(destino, una_pantalla, std::vector<Pantalla>{kPortatil},
                  Rect{100, 100, 800, 600});
// The window on the last of three screens: every screen is tried.
BENCHMARK_CAPTURE(destino, tercera_de_tres,
                  std::vector<Pantalla>{kPortatil,
                                        {{1440, -180, 1920, 1080}, {1440, -155, 1920, 1015}},
                                        {{3360, -540, 2560, 1440}, {3360, -515, 2560, 1415}}},
                  Rect{4000, 100, 800, 600});

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
