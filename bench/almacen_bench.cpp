// Reading and saving a settings file of a few MB: time, and the most heap the store holds at once
// for it, as a multiple of the file's size ("heap/archivo").
//
//   build/release/bench/bench_almacen --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true
//
// Three shapes of about 6 MB, written compact (as a file that a person or another program wrote):
// a long list of small dictionaries with texts (what lists of shortcuts look like), many keys at
// the top, and a long list of pairs of one-digit numbers (the most values per byte: the worst
// case for memory). Files live in $TMPDIR (or /tmp), on disk: a save flushes there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/notificaciones_posix.h"
#include "platform/registro_sistema.h"

namespace {

std::atomic<std::int64_t> gEnUso{0};
std::atomic<std::int64_t> gPico{0};

void* asignar(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  auto ahora = gEnUso.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
               static_cast<std::int64_t>(malloc_usable_size(p));
  auto pico = gPico.load();
  while (ahora > pico && !gPico.compare_exchange_weak(pico, ahora)) {
  }
  return p;
}

void liberar(void* p) noexcept {
  if (!p) return;
  gEnUso.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  return asignar(n);
}
void* operator new[](std::size_t n) {
  return asignar(n);
}
void operator delete(void* p) noexcept {
  liberar(p);
}
void operator delete[](void* p) noexcept {
  liberar(p);
}
void operator delete(void* p, std::size_t) noexcept {
  liberar(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  liberar(p);
}

namespace tramola::posix {
namespace {

class RegistroMudo final : public RegistroSistema {
 public:
  void escribir(std::string_view) override {}
};

constexpr std::size_t kTamano = 6'000'000;

std::string atajos() {
  std::string t = R"({"atajosArchivos":[)";
  for (int i = 0; t.size() < kTamano; ++i) {
    if (i) t += ',';
    t += R"({"activo":true,"ruta":"/home/ana/Descargas/archivo-)" + std::to_string(100000 + i) +
         R"(.zip","tecla":)" + std::to_string(i % 100) + "}";
  }
  return t + "]}";
}

std::string claves() {
  std::string t = "{";
  for (int i = 0; t.size() < kTamano; ++i) {
    if (i) t += ',';
    t += "\"clave" + std::to_string(1000000 + i) + "\":\"valor de la clave " + std::to_string(i) +
         "\"";
  }
  return t + "}";
}

std::string numeros() {
  std::string t = R"({"lista":[)";
  for (int i = 0; t.size() < kTamano; ++i) {
    t += (i ? ",[" : "[") + std::to_string(i % 10) + "," + std::to_string(i % 7) + "]";
  }
  return t + "]}";
}

// A settings file of one shape in a folder of its own, removed at the end.
class Archivo {
 public:
  explicit Archivo(const std::string& texto) : tamano_(texto.size()) {
    const char* base = std::getenv("TMPDIR");
    std::string plantilla = std::string(base && *base ? base : "/tmp") + "/tramola-bench-XXXXXX";
    if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
    carpeta_ = plantilla;
    ruta_ = carpeta_ + "/" + std::string(kNombreArchivoAjustes);
    std::ofstream(ruta_, std::ios::binary) << texto;
  }
  ~Archivo() {
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }
  const std::string& ruta() const { return ruta_; }
  std::size_t tamano() const { return tamano_; }

 private:
  std::string carpeta_;
  std::string ruta_;
  std::size_t tamano_;
};

std::string forma(int n) {
  switch (n) {
    case 0:
      return atajos();
    case 1:
      return claves();
    default:
      return numeros();
  }
}

void etiquetar(benchmark::State& estado, const Archivo& archivo, std::int64_t pico) {
  static const char* kNombres[] = {"atajos", "claves", "numeros"};
  estado.SetLabel(kNombres[estado.range(0)]);
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(archivo.tamano()));
  estado.counters["archivoMB"] = static_cast<double>(archivo.tamano()) / 1e6;
  estado.counters["heap/archivo"] =
      static_cast<double>(pico) / static_cast<double>(archivo.tamano());
}

// The file read and made into the store's values, as at start-up.
void BM_Leer(benchmark::State& estado) {
  Archivo archivo(forma(static_cast<int>(estado.range(0))));
  NotificacionesPosix notificaciones;
  RegistroMudo registro;
  std::int64_t pico = 0;
  for (auto _ : estado) {
    auto base = gEnUso.load();
    gPico = base;
    AlmacenArchivo almacen(archivo.ruta(), notificaciones, registro);
    benchmark::DoNotOptimize(almacen.guardados().size());
    pico = std::max(pico, gPico.load() - base);
  }
  etiquetar(estado, archivo, pico);
}
BENCHMARK(BM_Leer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One change saved to the file: lock, read it again, apply, write it whole and replace it.
void BM_Guardar(benchmark::State& estado) {
  Archivo archivo(forma(static_cast<int>(estado.range(0))));
  NotificacionesPosix notificaciones;
  RegistroMudo registro;
  // What the store holds between saves is what a running program has: counted too.
  auto antes = gEnUso.load();
  AlmacenArchivo almacen(archivo.ruta(), notificaciones, registro);
  std::int64_t pico = 0;
  std::int64_t n = 0;
  for (auto _ : estado) {
    gPico = gEnUso.load();
    almacen.escribir("zonaBrillo", 0.25 + static_cast<double>(n++ % 2) / 10);
    if (!almacen.ultimoGuardadoCorrecto()) estado.SkipWithError("no se pudo guardar");
    pico = std::max(pico, gPico.load() - antes);
  }
  etiquetar(estado, archivo, pico);
}
BENCHMARK(BM_Guardar)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tramola::posix

BENCHMARK_MAIN();
