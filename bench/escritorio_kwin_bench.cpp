// KDE Plasma's adapter on a headless KWin of its own (kwin_wayland --virtual) with a Qt client.
// Each run is timed alone; the figures are the median and the 99th percentile.
//
//   build/release/bench/bench_escritorio_kwin
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "backends/linux/wayland/kwin/escritorio_kwin.h"
#include "backends/posix/bucle_posix.h"
#include "percentil.h"
// The tests' KWin: servers started and stopped by pid, clients of its own.
#include "backends/linux/wayland/kwin_prueba.h"

namespace tramola::linux_ {
namespace {

class RegistroCallado final : public RegistroSistema {
 public:
  void escribir(std::string_view) override {}
};

// KWin, the adapter and one client in front, made on first use and ended with the program.
struct Kwin {
  bool montar(std::string& motivo) {
    motivo = kwin.razon();
    if (!motivo.empty()) return false;
    {
      prueba::ComoUsuario como(kwin.uid(), kwin.gid());
      escritorio = crearEscritorioKwin({kwin.direccion(), kwin.run(), TRAMOLA_PLANTILLA_KWIN},
                                       nullptr, registro, motivo);
    }
    if (!escritorio) return false;
    escritorio->conectar(bucle);
    cliente = kwin.cliente({VENTANA_QT_PRUEBA, "tramola-banco", "Banco"});
    if (!bucle.ejecutarHasta([&] { return escritorio->frente().has_value(); }, 20) ||
        !prueba::esperarTamano(*cliente, 400, 300)) {
      motivo = "el cliente Qt no llegó al frente";
      return false;
    }
    ventana = escritorio->alFrente().ventana;
    return true;
  }
  prueba::KwinPrueba kwin;
  posix::BuclePosix bucle;
  RegistroCallado registro;
  std::unique_ptr<EscritorioWayland> escritorio;
  std::unique_ptr<prueba::Hijo> cliente;
  Ventana ventana;
};

std::unique_ptr<Kwin> k;

Kwin* kwin(benchmark::State& state) {
  static std::string motivo;
  static bool intentado = false;
  if (!intentado) {
    intentado = true;
    k = std::make_unique<Kwin>();
    if (!k->montar(motivo)) k.reset();
  }
  if (!k) state.SkipWithError(motivo.c_str());
  return k.get();
}

void medirCadaVez(benchmark::internal::Benchmark* b, int veces, benchmark::TimeUnit unidad) {
  b->Iterations(1)
      ->Repetitions(veces)
      ->UseManualTime()
      ->Unit(unidad)
      ->ComputeStatistics("p50",
                          [](const std::vector<double>& v) { return banco::percentil(v, 0.5); })
      ->ComputeStatistics("p99",
                          [](const std::vector<double>& v) { return banco::percentil(v, 0.99); })
      ->ReportAggregatesOnly(true);
}

double desde(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// From the request (the left half of the work area, or all of it, in turn) to the new size as the
// client gets it from the compositor.
void BM_FijarMarcoHastaElCliente(benchmark::State& state) {
  Kwin* k = kwin(state);
  if (!k) return;
  static bool mitad = true;
  const Rect area = k->escritorio->pantallaPrincipal()->visible;
  for (auto _ : state) {
    const Rect r{area.x, area.y, mitad ? area.ancho / 2 : area.ancho, area.alto};
    const auto t0 = std::chrono::steady_clock::now();
    if (!k->escritorio->fijarMarco(k->ventana, r) ||
        !prueba::esperarTamano(*k->cliente, static_cast<int>(r.ancho), static_cast<int>(r.alto),
                               5)) {
      state.SkipWithError("el cliente no recibió su tamaño");
      return;
    }
    state.SetIterationTime(desde(t0));
    mitad = !mitad;
  }
}
BENCHMARK(BM_FijarMarcoHastaElCliente)->Apply([](auto* b) {
  medirCadaVez(b, 200, benchmark::kMillisecond);
});

// What a key of interest asks: the front window, kept from KWin's reports without a request.
void BM_LeerFrente(benchmark::State& state) {
  Kwin* k = kwin(state);
  if (!k) return;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto& f = k->escritorio->frente();
    benchmark::DoNotOptimize(f ? f->appId.size() : 0);
    state.SetIterationTime(desde(t0));
  }
}
BENCHMARK(BM_LeerFrente)->Apply([](auto* b) { medirCadaVez(b, 1000, benchmark::kMicrosecond); });

// The same through the window verbs: a handle on the front window, with its process.
void BM_AlFrente(benchmark::State& state) {
  Kwin* k = kwin(state);
  if (!k) return;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto f = k->escritorio->alFrente();
    benchmark::DoNotOptimize(f.pid);
    state.SetIterationTime(desde(t0));
  }
}
BENCHMARK(BM_AlFrente)->Apply([](auto* b) { medirCadaVez(b, 1000, benchmark::kMicrosecond); });

}  // namespace
}  // namespace tramola::linux_

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tramola::linux_::k.reset();
  return 0;
}
