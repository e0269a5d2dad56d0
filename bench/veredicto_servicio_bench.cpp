// The application's side of a verdict through the input service: from the service sending a
// request (a key of interest pressed) on the socket to the verdict coming back, with the
// application's run loop on a thread of its own as in Tramola (woken by the socket, the request
// read and parsed, the tap's callback, the verdict written). The service is played by this
// program; the callback takes the press at once, so what is measured is the platform's path.
//
//   build/release/bench/bench_veredicto_servicio --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "backends/linux/servicio/eventos_servicio.h"
#include "backends/linux/servicio/servicio_falso.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/registro_stderr.h"
#include "backends/posix/reloj_posix.h"
#include "percentil.h"

namespace tramola {
namespace {

namespace pe = protocolo_entrada;
using Reloj = std::chrono::steady_clock;

void PedidoAVeredicto(benchmark::State& state) {
  linux_::prueba::ServicioFalso servicio;
  if (!servicio.escuchar()) return state.SkipWithError("no se pudo escuchar");
  posix::BuclePosix bucle;
  posix::RelojPosix reloj;
  posix::RegistroStderr registro;
  linux_::CanalServicio canal(servicio.ruta(), bucle, bucle, registro);
  if (!servicio.aceptar() || !servicio.recibir()) return state.SkipWithError("no se conectó");
  servicio.enviar(pe::hola());
  if (!canal.esperarSaludo(2.0)) return state.SkipWithError("no saludó");
  linux_::EventosServicio eventos(canal, reloj, registro);
  auto tap = eventos.crearTap(UbicacionTap::sesion, OpcionTap::puedeTragar, 0,
                              [](std::uint32_t, const Evento& e) {
                                return e.tecla == KEY_2 ? Veredicto::tragar : Veredicto::pasar;
                              });
  tap->fijarTeclasDeInteres({{KEY_2, kSuper, false}});
  while (servicio.recibir(0.05)) {
  }
  std::thread app([&] { bucle.ejecutar(); });

  std::vector<double> tiempos;
  std::uint64_t id = 0;
  for (auto _ : state) {
    const auto inicio = Reloj::now();
    servicio.enviar(pe::pedido({++id, 1, KEY_2, kSuper, reloj.monotonico(), 1, false}));
    auto v = servicio.recibir(1.0);
    const auto fin = Reloj::now();
    if (!v || v->tipo != pe::Tipo::veredicto || v->numero != id || !v->si) {
      state.SkipWithError("veredicto equivocado");
      break;
    }
    const double segundos = std::chrono::duration<double>(fin - inicio).count();
    state.SetIterationTime(segundos);
    tiempos.push_back(segundos * 1e6);
  }
  state.counters["p50_us"] = banco::percentil(tiempos, 0.5);
  state.counters["p99_us"] = banco::percentil(tiempos, 0.99);
  bucle.publicar([&] { bucle.detener(); });
  app.join();
}
BENCHMARK(PedidoAVeredicto)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
