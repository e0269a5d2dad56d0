// What tramola-entrada adds to a key, on the host: the decision path of its core for a key that
// passes and for a key of interest (asked, answered, its release matched), and the same key of
// interest through the whole protocol over a socket pair with an application on another thread
// (encode, send, the application's read and answer, the read and decode back). Each prints the
// p50 and p99 of one key as counters (microseconds), beside Google Benchmark's mean.
//
//   build/release/bench/bench_entrada
#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "entrada/conmutador_entrada.h"
#include "entrada/protocolo_entrada.h"
#include "percentil.h"

namespace {

using namespace tramola;
using namespace tramola::entrada;
namespace pe = tramola::protocolo_entrada;

double ahora() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

pe::Mensaje leido(const std::vector<std::uint8_t>& b) {
  std::string error;
  return *pe::leer(b, error);
}

// A connected core with a grab list the size of a real one (a few hundred combinations).
void preparar(Conmutador& c) {
  c.conectar(0);
  std::vector<pe::Combinacion> teclas;
  for (std::uint16_t k = KEY_F1; k <= KEY_F10; ++k) {
    for (Modificadores m = 0; m <= kModificadoresBase; ++m) teclas.push_back({k, m});
  }
  for (std::uint16_t k = KEY_1; k <= KEY_0; ++k) teclas.push_back({k, kSuper});
  c.mensaje(leido(pe::fijarTeclas(1, teclas)), 0);
  c.salidas().limpiar();
}

void informar(benchmark::State& estado, const std::vector<double>& tiempos) {
  estado.counters["p50_us"] = banco::percentil(tiempos, 0.5) * 1e6;
  estado.counters["p99_us"] = banco::percentil(tiempos, 0.99) * 1e6;
}

void BM_TeclaQuePasa(benchmark::State& estado) {
  Conmutador c;
  preparar(c);
  std::vector<double> tiempos;
  tiempos.reserve(1 << 20);
  double t = 1;
  for (auto _ : estado) {
    const double antes = ahora();
    c.evento({EV_KEY, KEY_A, 1, t, 1}, t);
    c.evento({EV_KEY, KEY_A, 0, t, 1}, t);
    benchmark::DoNotOptimize(c.salidas().eventos.data());
    c.salidas().limpiar();
    if (tiempos.size() < tiempos.capacity()) tiempos.push_back((ahora() - antes) / 2);
    t += 0.001;
  }
  informar(estado, tiempos);
}
BENCHMARK(BM_TeclaQuePasa);

void BM_TeclaDeInteres(benchmark::State& estado) {
  Conmutador c;
  preparar(c);
  std::vector<double> tiempos;
  tiempos.reserve(1 << 20);
  double t = 1;
  std::string error;
  for (auto _ : estado) {
    const double antes = ahora();
    c.evento({EV_KEY, KEY_F3, 1, t, 1}, t);
    // What the application reads, and its answer as the service reads it.
    const auto pedido = pe::leer(c.salidas().mensajes.back(), error);
    c.mensaje(leido(pe::veredicto(pedido->pedido.id, false)), t);
    c.evento({EV_KEY, KEY_F3, 0, t, 1}, t);
    benchmark::DoNotOptimize(c.salidas().eventos.data());
    c.salidas().limpiar();
    if (tiempos.size() < tiempos.capacity()) tiempos.push_back(ahora() - antes);
    t += 0.001;
  }
  informar(estado, tiempos);
}
BENCHMARK(BM_TeclaDeInteres);

// The whole round trip of a key of interest: from the kernel's event into the core until its
// press is out, with the application answering on its own thread over a SOCK_SEQPACKET pair.
void BM_TeclaDeInteresPorSocket(benchmark::State& estado) {
  int par[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, par) != 0) {
    estado.SkipWithError("socketpair");
    return;
  }
  std::thread aplicacion([fd = par[1]] {
    pe::Canal canal(fd);
    std::string error;
    while (true) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, -1);
      bool cerrado = false;
      while (auto datos = canal.recibir(cerrado)) {
        auto m = pe::leer(*datos, error);
        if (m && m->tipo == pe::Tipo::pedido) canal.enviar(pe::veredicto(m->pedido.id, false));
      }
      if (cerrado) return;
    }
  });
  Conmutador c;
  preparar(c);
  pe::Canal canal(par[0]);
  std::vector<double> tiempos;
  tiempos.reserve(1 << 20);
  std::string error;
  for (auto _ : estado) {
    const double antes = ahora();
    double t = antes;
    c.evento({EV_KEY, KEY_F3, 1, t, 1}, t);
    for (const auto& m : c.salidas().mensajes) canal.enviar(m);
    c.salidas().mensajes.clear();
    while (c.salidas().eventos.empty()) {
      pollfd p{par[0], POLLIN, 0};
      poll(&p, 1, -1);
      bool cerrado = false;
      if (auto datos = canal.recibir(cerrado)) c.mensaje(*pe::leer(*datos, error), ahora());
    }
    if (tiempos.size() < tiempos.capacity()) tiempos.push_back(ahora() - antes);
    c.evento({EV_KEY, KEY_F3, 0, t, 1}, t);
    c.salidas().limpiar();
  }
  close(par[0]);
  aplicacion.join();
  close(par[1]);
  informar(estado, tiempos);
}
BENCHMARK(BM_TeclaDeInteresPorSocket)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
