// The taps' callbacks, which sit in the path of every key, click and scroll of the user: the key
// dispatch for a press that no rule takes (100 stored file shortcuts, nothing to ask of the front
// application), a scroll during a three-finger touch, and a modifier change. Reports heap
// allocations per call.
//
//   build/release/bench/bench_teclas --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "asignaciones.h"
#include "backends/sim/escritorio.h"
#include "engine/teclas.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola {
namespace {

constexpr int kAtajos = 100;

Evento evento(std::uint32_t tipo, std::int32_t codigo, Modificadores mods) {
  Evento e;
  e.tipo = tipo;
  e.tecla = codigo;
  e.modificadores = mods;
  return e;
}

// Tramola running on a desktop with Safari in front (an identifier too long for a string's inline
// storage), every key feature on, and 100 stored shortcuts on 50 keys with ⌃⌥ and ⌘⇧.
struct Banco {
  Banco() {
    registrarValoresPorOmision(e.preferencias);
    Arreglo lista;
    for (int i = 0; i < kAtajos; ++i) {
      Diccionario d;
      // As the settings keep them: the Mac's key codes and event flags.
      d["tecla"] = Valor(i / 2);
      d["mods"] = Valor(i % 2 ? mac::kComando | mac::kMayusculas : mac::kControl | mac::kOpcion);
      d["etiqueta"] = Valor("⌃⌥X");
      d["ruta"] = Valor("/Users/ana/Documentos/Proyectos/carpeta número " + std::to_string(i));
      d["excepto"] = Valor(Arreglo{Valor("com.apple.finder")});
      lista.emplace_back(std::move(d));
    }
    e.preferencias.escribirDesdeFuera(ajuste::atajosArchivos.clave, Valor(std::move(lista)));
    e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, Valor(true));
    e.preferencias.escribirDesdeFuera(ajuste::teclasF.clave,
                                      Valor(Diccionario{{"5", Valor("com.ejemplo.Notas")}}));
    sim::AppSim safari;
    safari.app = AppEnEjecucion{300, "com.apple.Safari", "Safari"};
    e.espacio.apps.push_back(std::move(safari));
    e.espacio.frente = 300;
    app.emplace(e.plataforma());
    app->motor.arrancarMotor();
  }
  sim::Escritorio e;
  std::optional<Aplicacion> app;
};

void contar(benchmark::State& state, std::uint64_t antes) {
  state.counters["asignaciones/llamada"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}

// ⌃⌥ on a key past every stored shortcut's: each entry is looked at, and no rule takes it.
void DecidirTeclaSinRegla(benchmark::State& state) {
  Banco b;
  const Evento e = evento(tipo_evento::kTeclaAbajo, KEY_KP5, kCtrl | kAlt);
  const AjustesMotor& ajustes = b.app->motor.ajustes();
  auto antes = banco::asignaciones();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        decidirTecla(tipo_evento::kTeclaAbajo, e, ajustes, b.app->reglasTeclas));
  }
  contar(state, antes);
  if (b.e.accesibilidad.mensajes() != 0) state.SkipWithError("asked the front application");
}

// The same press through the whole active-tap callback.
void AlEventoActivoTecla(benchmark::State& state) {
  Banco b;
  const Evento e = evento(tipo_evento::kTeclaAbajo, KEY_KP5, kCtrl | kAlt);
  auto antes = banco::asignaciones();
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.app->manejoTaps.alEventoActivo(tipo_evento::kTeclaAbajo, e));
  }
  contar(state, antes);
}

void AlEventoActivoRuedaDuranteToque(benchmark::State& state) {
  Banco b;
  b.e.multitouch.enviarCuadro(0, {{0.4, 0.5}, {0.5, 0.5}, {0.6, 0.5}}, 1.0);
  Evento e = evento(tipo_evento::kRueda, 0, 0);
  auto antes = banco::asignaciones();
  for (auto _ : state) {
    if (b.app->manejoTaps.alEventoActivo(tipo_evento::kRueda, e) != Veredicto::tragar) {
      state.SkipWithError("the scroll was not held back");
      break;
    }
  }
  contar(state, antes);
}

// ⌘ pressed alone (arms the Dock), then ⇧ joins it (disarms), in turn.
void AlEventoEscuchaModificadores(benchmark::State& state) {
  Banco b;
  const Evento eventos[] = {evento(tipo_evento::kModificadores, KEY_LEFTMETA, kSuper),
                            evento(tipo_evento::kModificadores, KEY_LEFTSHIFT, kSuper | kMayus)};
  std::size_t i = 0;
  auto antes = banco::asignaciones();
  for (auto _ : state) {
    b.app->manejoTaps.alEventoEscucha(tipo_evento::kModificadores, eventos[i++ & 1]);
    benchmark::DoNotOptimize(b.app->manejoTaps.armadoDock());
  }
  contar(state, antes);
}

BENCHMARK(DecidirTeclaSinRegla);
BENCHMARK(AlEventoActivoTecla);
BENCHMARK(AlEventoActivoRuedaDuranteToque);
BENCHMARK(AlEventoEscuchaModificadores);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
