// Cost of one contact frame in the gesture recogniser, and heap allocations per frame; and of a
// whole touch that fires nothing, lift and record included.
//
//   build/release/bench/bench_reconocedor --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "asignaciones.h"
#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/reconocedor_gestos.h"

namespace tramola {
namespace {

class RelojFijo final : public Reloj {
 public:
  double ahora() const override { return 1000; }
  double monotonico() const override { return 1000; }
};

// Drops every task: the benchmark measures the frame, not the main queue.
class ColaQueDescarta final : public ColaPrincipal {
 public:
  void publicar(Tarea) override {}
  void publicarTras(double, Tarea) override {}
  Suscripcion temporizadorRepetido(double, Tarea) override { return {}; }
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string&) override { return nullptr; }
};

class SinEventos final : public Eventos {
 public:
  ManijaTap crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) override {
    return nullptr;
  }
  void publicar(const Evento&, UbicacionTap) override {}
  std::optional<Punto> posicionPuntero() override { return std::nullopt; }
};

class SinVista final : public Intenciones {
 public:
  Impedimento impedimento(Intencion) override { return Impedimento::sinVista; }
  void mostrarVistaGeneral() override {}
  void mostrarVentanasApp() override {}
  void mostrarLanzador() override {}
};

std::vector<Dedo> dedosEn(int dedos, float cx, float cy) {
  std::vector<Dedo> r;
  for (int i = 0; i < dedos; ++i) {
    r.push_back({cx + 0.03f * (static_cast<float>(i) - (dedos - 1) / 2.0f), cy});
  }
  return r;
}

struct Banco {
  Banco() {
    for (auto* c : {&ajustes.gestoClickMedio, &ajustes.gestoPausa, &ajustes.gestoVolumen,
                    &ajustes.gestoCanciones, &ajustes.gestoBrillo, &ajustes.gestoMissionControl}) {
      c->fijar(true);
    }
    ajustes.zonaBrillo.fijar(0.2f);
  }
  AjustesMotor ajustes;
  RelojFijo reloj;
  ColaQueDescarta cola;
  Despachador despachador{cola};
  SinEventos eventos;
  SinVista vista;
  AccionesGestos acciones{eventos, vista};
  DespachoGestos gestos{despachador, acciones};
  ReconocedorGestos reconocedor{ajustes, reloj, gestos};
};

// Plays two alternating frames of `dedos` fingers, after one frame that starts the sequence at
// (x, 0.5). Reports heap allocations per frame.
void jugar(benchmark::State& state, int dedos, std::vector<Dedo> a, std::vector<Dedo> b,
           float x = 0.5f) {
  Banco banco;
  auto inicio = dedosEn(dedos, x, 0.5f);
  double t = 0;
  banco.reconocedor.alRecibirCuadro(DispositivoMT{1}, inicio, t);
  std::uint64_t antes = banco::asignaciones();
  bool par = false;
  for (auto _ : state) {
    t += 1.0 / 90;
    const auto& r = par ? a : b;
    par = !par;
    banco.reconocedor.alRecibirCuadro(DispositivoMT{1}, r, t);
    benchmark::DoNotOptimize(banco.reconocedor.dedosActuales());
  }
  state.counters["asignaciones/cuadro"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}

void Quieto(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  jugar(state, n, dedosEn(n, 0.5f, 0.5f), dedosEn(n, 0.5f, 0.5f));
}

// Sideways back and forth within 0.1: no tap (drift), no song (under 0.15), and vertical
// movement never dominates, so nothing fires.
void EnMovimientoSinDisparar(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  jugar(state, n, dedosEn(n, 0.6f, 0.5f), dedosEn(n, 0.4f, 0.5f));
}

// Up 0.1 then down to 0.02 below the start: a volume (4) or brightness (3) step every frame.
void DisparaPasoEscalonado(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  float x = n == 3 ? 0.9f : 0.5f;  // three fingers step in the brightness zone
  jugar(state, n, dedosEn(n, x, 0.6f), dedosEn(n, x, 0.48f), x);
}

// A whole touch that fires nothing, three frames: `dedos` fingers land, drift 0.07 sideways (no
// tap, no swipe) and lift, where the recogniser records why nothing fired. Reports heap
// allocations per touch.
void ToqueSinDisparar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Banco banco;
  const auto aterrizan = dedosEn(n, 0.5f, 0.5f);
  const auto derivan = dedosEn(n, 0.57f, 0.5f);
  double t = 0;
  const std::uint64_t antes = banco::asignaciones();
  for (auto _ : state) {
    banco.reconocedor.alRecibirCuadro(DispositivoMT{1}, aterrizan, t += 1.0 / 90);
    banco.reconocedor.alRecibirCuadro(DispositivoMT{1}, derivan, t += 1.0 / 90);
    banco.reconocedor.alRecibirCuadro(DispositivoMT{1}, {}, t += 1.0 / 90);
    benchmark::DoNotOptimize(banco.reconocedor.toque().regla);
  }
  state.counters["asignaciones/toque"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(Quieto)->Arg(3)->Arg(4);
BENCHMARK(EnMovimientoSinDisparar)->Arg(3)->Arg(4);
BENCHMARK(DisparaPasoEscalonado)->Arg(3)->Arg(4);
BENCHMARK(ToqueSinDisparar)->Arg(3)->Arg(4);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
