// GNOME Shell on Wayland through Tramola's extension, on a headless GNOME Shell of its own with a
// GTK client (tests/backends/linux/wayland/gnome/):
//  - from fijarMarco to the client receiving its new size, alternating two frames, p50 / p99;
//  - reading the front window as the key path does (frente(), and alFrente()'s handle), p50 / p99.
// As root it runs as the user nobody, as the tests do.
//
//   build/release/bench/bench_escritorio_gnome [MOVES]   (200 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backends/linux/wayland/gnome/escritorio_gnome.h"
#include "backends/linux/wayland/gnome/sesion_gnome.h"
#include "backends/posix/bucle_posix.h"
#include "percentil.h"

namespace {

using namespace tramola;
using Reloj = std::chrono::steady_clock;
namespace prueba = linux_::prueba;

class RegistroStderr final : public RegistroSistema {
 public:
  void escribir(std::string_view linea) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(linea.size()), linea.data());
  }
};

std::string programaPropio() {
  char ruta[4096];
  const auto n = ::readlink("/proc/self/exe", ruta, sizeof ruta - 1);
  return n > 0 ? std::string(ruta, static_cast<std::size_t>(n)) : std::string();
}

void informar(const char* que, const std::vector<double>& us) {
  std::printf("%-58s p50 %9.3f µs   p99 %9.3f µs   (%zu)\n", que, banco::percentil(us, 0.5),
              banco::percentil(us, 0.99), us.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "bench_escritorio_gnome [MOVES]: on a headless GNOME Shell of its own, the time from\n"
        "fijarMarco to the GTK client's new size, and the cost of reading the front window.");
    return 0;
  }
  const int movidas = argc > 1 ? std::atoi(argv[1]) : 200;
  prueba::SesionGnome sesion(TRAMOLA_GNOME_EXTENSIONES, {programaPropio()}, GUIONES);
  if (!sesion.motivo().empty()) {
    std::fprintf(stderr, "bench_escritorio_gnome: no se puede medir: %s\n",
                 sesion.motivo().c_str());
    return 77;
  }
  std::printf("GNOME Shell %s, extension %s\n", sesion.version().c_str(), sesion.uuid().c_str());
  RegistroStderr registro;
  std::string error, motivo;
  auto bus = linux_::BusDbus::abrirDireccion(sesion.direccionSesion(), error);
  if (!bus) return 1;
  auto gnome = linux_::abrirEscritorioGnome(std::move(*bus), registro, motivo);
  if (!gnome || !gnome->responde()) {
    std::fprintf(stderr, "bench_escritorio_gnome: la extensión no responde: %s\n", motivo.c_str());
    return 1;
  }
  posix::BuclePosix bucle;
  gnome->conectar(bucle);

  prueba::Hijo cliente({prueba::kPython, std::string(GUIONES) + "/cliente_gtk.py"}, {}, true, true);
  // Shown and placed: its pid and its first size, in either order.
  int pid = 0;
  bool conTamano = false;
  while (pid == 0 || !conTamano) {
    auto l = cliente.primeraLinea(20);
    if (!l) break;
    if (l->starts_with("pid ")) {
      pid = std::stoi(l->substr(4));
    } else {
      conTamano = true;
    }
  }
  const bool alFrente = prueba::esperarQue([&] {
    bucle.ejecutarHasta([&] { return gnome->frente() && gnome->frente()->pid == pid; }, 0.02);
    return gnome->frente() && gnome->frente()->pid == pid;
  });
  if (!alFrente) {
    std::fprintf(stderr, "bench_escritorio_gnome: el cliente GTK no quedó al frente\n");
    return 1;
  }
  const auto pantalla = gnome->pantallaPrincipal();
  if (!pantalla) return 1;
  const Rect& a = pantalla->visible;
  const Rect marcos[2] = {{a.x, a.y, a.ancho / 2, a.alto}, {a.x + 100, a.y + 50, 500, 400}};
  const auto ventana = gnome->alFrente().ventana;

  std::vector<double> mover;
  for (int i = 0; i < movidas; ++i) {
    const Rect& m = marcos[i % 2];
    const std::string buscada = "tamano " + std::to_string(static_cast<int>(m.ancho)) + " " +
                                std::to_string(static_cast<int>(m.alto));
    const auto t0 = Reloj::now();
    if (!gnome->fijarMarco(ventana, m)) return 1;
    bool visto = false;
    while (auto l = cliente.primeraLinea(5)) {
      if (*l == buscada) {
        visto = true;
        break;
      }
    }
    if (!visto) {
      const auto ahora = gnome->marco(ventana);
      std::fprintf(stderr,
                   "bench_escritorio_gnome: el cliente no vio %s (movida %d; marco %g,%g %gx%g)\n",
                   buscada.c_str(), i, ahora ? ahora->x : -1, ahora ? ahora->y : -1,
                   ahora ? ahora->ancho : -1, ahora ? ahora->alto : -1);
      return 1;
    }
    mover.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
    // The next move only once the Shell has this one's frame too (the client's commit of its new
    // size reached it), as moves a person makes are: one sent while the last configure is still
    // open is sometimes dropped by the Shell.
    if (!prueba::esperarQue([&] { return gnome->marco(ventana) == m; })) {
      std::fprintf(stderr, "bench_escritorio_gnome: el marco no llegó a %gx%g\n", m.ancho, m.alto);
      return 1;
    }
  }
  informar("fijarMarco -> the client's new size", mover);

  constexpr int kLecturas = 100'000;
  std::vector<double> leer, manija;
  leer.reserve(kLecturas);
  manija.reserve(kLecturas);
  std::size_t suma = 0;
  for (int i = 0; i < kLecturas; ++i) {
    const auto t0 = Reloj::now();
    const auto& f = gnome->frente();
    suma += f ? f->appId.size() + static_cast<std::size_t>(f->pid) : 0;
    const auto t1 = Reloj::now();
    const auto v = gnome->alFrente();
    suma += v.numero;
    const auto t2 = Reloj::now();
    leer.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    manija.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  informar("frente(): the app id and pid (clock reads included)", leer);
  informar("alFrente(): the window's handle, pid and number", manija);
  return suma == 0 ? 1 : 0;
}
