// The two checks that the key dispatch makes on every key press: the last-download key and the
// file shortcuts, the latter over 100 stored shortcuts. Reports heap allocations per call.
//
//   build/release/bench/bench_archivos --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "ajustes/esquema_ajustes.h"
#include "asignaciones.h"
#include "backends/sim/escritorio.h"
#include "engine/teclas.h"
#include "files/atajos_archivos.h"
#include "files/copia_descarga.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola {
namespace {

constexpr int kAtajos = 100;

Evento tecla(std::int32_t codigo, Modificadores mods) {
  Evento e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.tecla = codigo;
  e.modificadores = mods;
  return e;
}

// 100 stored shortcuts on 50 keys with ⌃⌥ and ⌘⇧, each excepted in three applications; Safari
// (an identifier too long for a string's inline storage) in front.
struct Banco {
  explicit Banco(bool ultimaExceptuaSafari) {
    registrarValoresPorOmision(e.preferencias);
    Arreglo lista;
    for (int i = 0; i < kAtajos; ++i) {
      bool safari = i == kAtajos - 1 && ultimaExceptuaSafari;
      Arreglo excepto;
      for (const char* app : {"com.apple.finder", "com.google.Chrome",
                              safari ? "com.apple.Safari" : "org.mozilla.firefox"}) {
        excepto.emplace_back(app);
      }
      Diccionario d;
      // As the settings keep them: the Mac's key codes and event flags.
      d["tecla"] = Valor(i / 2);
      d["mods"] = Valor(i % 2 ? mac::kComando | mac::kMayusculas : mac::kControl | mac::kOpcion);
      d["etiqueta"] = Valor("⌃⌥X");
      d["ruta"] = Valor("/Users/ana/Documentos/Proyectos/carpeta número " + std::to_string(i));
      d["excepto"] = Valor(std::move(excepto));
      lista.emplace_back(std::move(d));
    }
    const Valor v(std::move(lista));
    e.preferencias.escribirDesdeFuera(ajuste::atajosArchivos.clave, v);
    recargarAjustesMotor(ajustes, e.preferencias, e.archivos);
    sim::AppSim safari;
    safari.app = AppEnEjecucion{300, "com.apple.Safari", "Safari"};
    e.espacio.apps.push_back(std::move(safari));
    e.espacio.frente = 300;
  }
  sim::Escritorio e;
  AjustesMotor ajustes;
};

void contar(benchmark::State& state, std::uint64_t antes) {
  state.counters["asignaciones/llamada"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}

void EsTeclaCopiar(benchmark::State& state) {
  AjustesMotor ajustes;
  ajustes.copiarUltimaDescarga.fijar(true);
  const Evento eventos[] = {tecla(KEY_D, kCtrl | kAlt), tecla(KEY_A, 0)};
  std::size_t i = 0;
  auto antes = banco::asignaciones();
  for (auto _ : state) benchmark::DoNotOptimize(esTeclaCopiar(eventos[i++ & 1], ajustes));
  contar(state, antes);
}

// A key that no shortcut takes: every entry is looked at. The common case.
void BuscarAtajoSinCoincidencia(benchmark::State& state) {
  Banco b(false);
  auto e = tecla(KEY_KP5, kCtrl | kAlt);
  auto antes = banco::asignaciones();
  for (auto _ : state) benchmark::DoNotOptimize(buscarAtajo(e, b.ajustes, b.e.espacio));
  contar(state, antes);
}

// The last entry matches: the walk, the front application and its three exceptions.
void BuscarAtajoUltimaCoincide(benchmark::State& state) {
  Banco b(state.range(0) != 0);
  auto e = tecla(mac::teclaDeMac((kAtajos - 1) / 2), kSuper | kMayus);
  if (buscarAtajo(e, b.ajustes, b.e.espacio).has_value() == (state.range(0) != 0)) {
    state.SkipWithError("the bench does not match as intended");
  }
  auto antes = banco::asignaciones();
  for (auto _ : state) benchmark::DoNotOptimize(buscarAtajo(e, b.ajustes, b.e.espacio));
  contar(state, antes);
}

BENCHMARK(EsTeclaCopiar);
BENCHMARK(BuscarAtajoSinCoincidencia);
BENCHMARK(BuscarAtajoUltimaCoincide)->ArgName("exceptuadaEnElFrente")->Arg(0)->Arg(1);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
