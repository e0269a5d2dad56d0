// Cost of one contact frame from raw evdev records (assembly, then recognition), and of replaying
// a long touchpad recording.
//
//   build/release/bench/bench_ensamblador --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "asignaciones.h"
#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/reconocedor_gestos.h"
#include "evdev/ensamblador_toques.h"
#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"

namespace tramola {
namespace {

// Both readings stay at 1000, so the clock given to the recognizer never moves during the run; the
// only time that advances is the stamp carried by each frame.
class RelojFijo final : public Reloj {
 public:
  double ahora() const override { return 1000; }
  double monotonico() const override { return 1000; }
};

// Discards whatever the recognizer emits, so the figures hold no cost of carrying out an action.
class SinGestos final : public SumideroGestos {
 public:
  void recibir(const AccionGesto&) override {}
};

const evdev::DescripcionTouchpad kTouchpad{"Banco", {0, 4000}, {0, 3000}, 5, 5, false};

// Splits a microsecond count into the record's two time fields: 1,111,100 µs becomes 1 s and
// 111,100 µs.
input_event ev(std::uint64_t us, std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(us / 1000000);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(us % 1000000);
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}

// One frame of `dedos` fingers centred on x (raw units), each slot moving: 3 events a finger.
void cuadro(std::vector<input_event>& v, std::uint64_t us, int dedos, int x, bool aterrizan) {
  for (int s = 0; s < dedos; ++s) {
    v.push_back(ev(us, EV_ABS, ABS_MT_SLOT, s));
    // In the kernel's slot protocol a tracking ID holds until it is replaced or set to -1, so it
    // is sent only when the finger lands; later frames just move the contact.
    if (aterrizan) v.push_back(ev(us, EV_ABS, ABS_MT_TRACKING_ID, 10 + s));
    v.push_back(ev(us, EV_ABS, ABS_MT_POSITION_X, x + 100 * s));
    v.push_back(ev(us, EV_ABS, ABS_MT_POSITION_Y, 1500 + 7 * s));
  }
  // The SYN_REPORT closes the frame and must stay its last record: the frame benchmark rewrites it
  // through back().
  v.push_back(ev(us, EV_SYN, SYN_REPORT, 0));
}

// Four fingers sliding sideways back and forth within 0.1 of the trackpad: no tap (drift), no
// song (under 0.15), no vertical movement, so nothing fires.
void CuadroCrudoCuatroDedos(benchmark::State& state) {
  AjustesMotor ajustes;
  for (auto* c : {&ajustes.gestoClickMedio, &ajustes.gestoPausa, &ajustes.gestoVolumen,
                  &ajustes.gestoCanciones, &ajustes.gestoBrillo, &ajustes.gestoMissionControl}) {
    c->fijar(true);
  }
  ajustes.zonaBrillo.fijar(0.2f);
  RelojFijo reloj;
  SinGestos gestos;
  ReconocedorGestos reconocedor(ajustes, reloj, gestos);
  evdev::EnsambladorToques ensamblador(kTouchpad);
  std::vector<input_event> inicio, a, b;
  cuadro(inicio, 0, 4, 1800, true);
  cuadro(a, 0, 4, 2000, false);
  cuadro(b, 0, 4, 1600, false);
  // The fingers land before timing starts and never lift, so each iteration measures a frame of
  // four moving contacts.
  for (const auto& e : inicio) {
    if (ensamblador.procesar(e)) {
      auto c = ensamblador.cuadro();
      reconocedor.alRecibirCuadro(DispositivoMT{1}, c.dedos, c.marcaTiempo);
    }
  }
  std::uint64_t us = 0;
  bool par = false;
  // Read after the setup, so the vectors built above do not count as allocations per frame.
  const std::uint64_t antes = banco::asignaciones();
  for (auto _ : state) {
    // The first iteration takes b, moving from 1800 to 1600, and then a and b alternate. Each
    // later jump is 400 raw units out of 4000, the 0.1 mentioned above.
    auto& marco = par ? a : b;
    par = !par;
    us += 11111;
    // Restamped in place, about 90 frames a second, so that the benchmark builds no vector inside
    // the timed loop. The frame's other records keep time 0.
    marco.back() = ev(us, EV_SYN, SYN_REPORT, 0);
    for (const auto& e : marco) {
      if (ensamblador.procesar(e)) {
        auto c = ensamblador.cuadro();
        reconocedor.alRecibirCuadro(DispositivoMT{1}, c.dedos, c.marcaTiempo);
        benchmark::DoNotOptimize(reconocedor.dedosActuales());
      }
    }
  }
  state.counters["asignaciones/cuadro"] = benchmark::Counter(
      static_cast<double>(banco::asignaciones() - antes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(CuadroCrudoCuatroDedos);

// 100,000 frames: touches of three or four fingers, each 30 frames of sideways and vertical
// movement then a lift, so taps, steps and swipes all get judged.
std::vector<input_event> grabacionLarga(std::size_t cuadros) {
  // Returns at least the requested number of frames, since a touch cut short by the limit still
  // gets its lift. For 100,000, 3,333 whole touches give 99,990 frames, then ten moving frames and
  // a lift end at 100,001.
  std::vector<input_event> v;
  std::uint64_t us = 0;
  std::size_t n = 0;
  for (int toque = 0; n < cuadros; ++toque) {
    const int dedos = 3 + toque % 2;
    for (int k = 0; k < 29 && n < cuadros; ++k, ++n) {
      us += 11111;
      // Marks where this frame starts, so the vertical shift below leaves earlier frames alone.
      const std::size_t antes = v.size();
      cuadro(v, us, dedos, 1600 + 10 * k, k == 0);
      // Vertical travel on every other touch.
      if (toque % 4 >= 2) {
        // Touches 2 and 3 of each group of four get here, one with three fingers and one with
        // four. At k = 28 the shift is 336 raw units, against 280 sideways.
        for (auto i = antes; i < v.size(); ++i) {
          if (v[i].code == ABS_MT_POSITION_Y) v[i].value -= 12 * k;
        }
      }
    }
    // The lift is a frame of its own with a later stamp. Each slot is selected before its -1,
    // because the ID applies to the slot chosen last.
    us += 11111;
    for (int s = 0; s < dedos; ++s) {
      v.push_back(ev(us, EV_ABS, ABS_MT_SLOT, s));
      v.push_back(ev(us, EV_ABS, ABS_MT_TRACKING_ID, -1));
    }
    v.push_back(ev(us, EV_SYN, SYN_REPORT, 0));
    ++n;
  }
  return v;
}

void ReproducirGrabacion(benchmark::State& state) {
  const auto eventos = grabacionLarga(100000);
  AjustesMotor ajustes;
  for (auto* c : {&ajustes.gestoClickMedio, &ajustes.gestoPausa, &ajustes.gestoVolumen,
                  &ajustes.gestoCanciones, &ajustes.gestoBrillo, &ajustes.gestoMissionControl}) {
    c->fijar(true);
  }
  ajustes.zonaBrillo.fijar(0.2f);
  std::size_t cuadros = 0;
  std::size_t decisiones = 0;
  for (auto _ : state) {
    // A new replay for each pass keeps one pass's contacts and gesture state out of the next; its
    // construction is therefore timed too. The callback only counts.
    grabacion::Reproduccion r(kTouchpad, ajustes,
                              [&](const grabacion::Decision&) { ++decisiones; });
    for (const auto& e : eventos) r.evento(e);
    r.terminar();
    cuadros += r.cuadros();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(cuadros));
  state.counters["cuadros/s"] =
      benchmark::Counter(static_cast<double>(cuadros), benchmark::Counter::kIsRate);
}
BENCHMARK(ReproducirGrabacion)->Unit(benchmark::kMillisecond);

// Stores nothing, so the benchmark measures reading and parsing; DoNotOptimize keeps the parsed
// event from being dropped as unused.
class ContarEventos final : public grabacion::DestinoGrabacion {
 public:
  void dispositivo(grabacion::FormatoGrabacion, const evdev::DescripcionTouchpad&) override {}
  void evento(const input_event& e) override { benchmark::DoNotOptimize(e); }
};

// Reading the same recording as evemu-record text, in the pieces `tramola grabacion` reads, for
// scale: the replay above starts from events already read.
void LeerEvemu(benchmark::State& state) {
  const auto eventos = grabacionLarga(100000);
  // The A: lines give axis codes in hexadecimal with their ranges: 2f is the slot (0 to 4), 35 and
  // 36 are X and Y, matching the ranges in kTouchpad.
  std::string texto = "N: Banco\nA: 2f 0 4 0 0 0\nA: 35 0 4000 0 0 0\nA: 36 0 3000 0 0 0\n";
  char linea[64];
  for (const auto& e : eventos) {
    // Type and code are hexadecimal, the value decimal. A lift reads like "E: 1111.111111 0003
    // 0039 -001", 30 characters with its newline, well within the buffer.
    std::snprintf(linea, sizeof linea, "E: %lu.%06lu %04x %04x %04d\n",
                  static_cast<unsigned long>(e.input_event_sec),
                  static_cast<unsigned long>(e.input_event_usec), e.type, e.code, e.value);
    texto += linea;
  }
  std::size_t cuadros = 0;
  for (auto _ : state) {
    // A view over the same text, renewed on each pass, so rereading copies no recording; texto
    // must not change while it is in use.
    std::string_view resto = texto;
    // Hands over at most n bytes and moves past them. With 10 bytes left and a larger n it copies
    // 10 and returns 10; the next call returns 0, the end of the text.
    const grabacion::FuenteTexto fuente = [&](char* destino, std::size_t n) {
      n = std::min(n, resto.size());
      resto.copy(destino, n);
      resto.remove_prefix(n);
      return n;
    };
    ContarEventos eventos;
    std::string error;
    benchmark::DoNotOptimize(grabacion::leerGrabacion(fuente, eventos, error));
    cuadros += 100000;
  }
  state.counters["cuadros/s"] =
      benchmark::Counter(static_cast<double>(cuadros), benchmark::Counter::kIsRate);
  // The size of the text read in one pass, in millions of bytes, not a rate.
  state.counters["MB"] = static_cast<double>(texto.size()) / 1e6;
}
BENCHMARK(LeerEvemu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tramola

BENCHMARK_MAIN();
