// What the sway adapter costs, on a headless sway of its own with a GTK and a Qt window:
//  - reading the front window (frente(), and alFrente() with its handle), as a key of interest
//    does: kept current from sway's events, it asks nothing;
//  - from fijarMarco to the new frame, as sway reports it (its tree) and as the client sees it
//    (the size it next draws itself at), alternating the left half and the right two thirds of
//    the work area.
//
//   build/release/bench/bench_escritorio_wlroots [MOVES]   (100 by default)
// Before the tests' helpers, which bring Xlib's macros.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/wayland/sway_prueba.h"
#include "backends/linux/wayland/wlroots/escritorio_wlroots.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/registro_stderr.h"
#include "percentil.h"

namespace {

using namespace tramola;
using Reloj = std::chrono::steady_clock;
namespace prueba = linux_::prueba;

double microsegundos(Reloj::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void informar(const char* que, const std::vector<double>& us) {
  std::printf("%-52s n=%-7zu p50 %10.3f µs   p99 %10.3f µs\n", que, us.size(),
              banco::percentil(us, 0.5), banco::percentil(us, 0.99));
}

struct Dibujos {
  std::mutex mutex;
  std::vector<std::pair<Reloj::time_point, std::string>> lineas;
};

struct Cliente {
  const char* nombre;
  std::vector<std::string> argv;
  std::string entorno;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts(
        "bench_escritorio_wlroots [MOVES]: the sway adapter's front-window reads and the "
        "time from fijarMarco to the new frame (sway's and the client's), on a headless "
        "sway of its own");
    return 0;
  }
  const int movidas = argc > 1 ? std::atoi(argv[1]) : 100;
  prueba::SwayPrueba sway;
  if (!sway.motivo().empty()) {
    std::printf("salteado: %s\n", sway.motivo().c_str());
    return 0;
  }
  for (const auto& v : sway.entorno()) ::putenv(::strdup(v.c_str()));
  posix::RegistroStderr registro;
  posix::BuclePosix bucle;
  std::string motivo;
  std::unique_ptr<linux_::EscritorioWlroots> escritorio;
  {
    prueba::ComoUsuario como(sway.usuario());
    escritorio = linux_::EscritorioWlroots::crear(registro, motivo);
  }
  if (!escritorio) {
    std::printf("salteado: %s\n", motivo.c_str());
    return 0;
  }
  escritorio->conectar(bucle);
  auto esperar = [&](const auto& f) {
    return prueba::esperarQue([&] {
      bucle.atender();
      return f();
    });
  };

  const std::vector<Cliente> clientes = {
      {"Qt", {CLIENTE_QT, "org.tramola.PruebaQt", "Ventana Qt"}, "QT_QPA_PLATFORM=wayland"},
      {"GTK",
       {"/usr/bin/python3", CLIENTE_GTK, "org.tramola.PruebaGtk", "Ventana GTK"},
       "GDK_BACKEND=wayland"},
  };
  bool leido = false;
  for (const auto& c : clientes) {
    auto entorno = sway.entorno();
    entorno.push_back(c.entorno);
    prueba::Hijo cliente(sway.comoUsuario(c.argv), entorno, true, true);
    const std::string appId = c.argv[c.argv.size() - 2];
    if (!esperar([&] { return escritorio->frente() && escritorio->frente()->appId == appId; })) {
      std::printf("%s: la ventana no llegó al frente; salteado\n", c.nombre);
      continue;
    }
    // Drawn at the size sway gave it (not the 320×200 it asked for) before it is moved.
    std::string linea;
    for (int i = 0; i < 100 && linea.empty(); ++i) {
      auto l = cliente.primeraLinea(0.2);
      if (l && *l != "320 200") linea = *l;
    }
    if (!leido) {
      leido = true;
      std::vector<double> frente, alFrente;
      for (int i = 0; i < 1'000'000; ++i) {
        auto t0 = Reloj::now();
        const auto& f = escritorio->frente();
        auto t1 = Reloj::now();
        if (!f) std::abort();
        frente.push_back(microsegundos(t1 - t0));
      }
      for (int i = 0; i < 100'000; ++i) {
        auto t0 = Reloj::now();
        VentanaAlFrente v = escritorio->alFrente();
        auto t1 = Reloj::now();
        if (!v.ventana) std::abort();
        alFrente.push_back(microsegundos(t1 - t0));
      }
      informar("frente() (with the clock's own cost)", frente);
      informar("alFrente(), its handle made and dropped", alFrente);
    }
    // The client's drawings, each with the time it was read, from a thread of their own.
    Dibujos dibujos;
    std::thread lector([&] {
      while (auto l = cliente.primeraLinea(10)) {
        std::lock_guard<std::mutex> g(dibujos.mutex);
        dibujos.lineas.emplace_back(Reloj::now(), *l);
      }
    });
    const VentanaAlFrente v = escritorio->alFrente();
    const auto area = escritorio->pantallaPrincipal()->visible;
    // Whole pixels, as sway keeps them.
    const double tercio = std::round(area.ancho / 3);
    const Rect marcos[] = {{area.x, area.y, std::round(area.ancho / 2), area.alto},
                           {area.x + tercio, area.y, area.ancho - tercio, area.alto}};
    // Each move waits for both, sway's tree and the client's next drawing, before the next one:
    // a client that is still drawing an earlier size when sway makes it floating hands that size
    // back, and sway takes it, as it does from any floating window that resizes itself.
    std::vector<double> segunSway, segunCliente;
    int perdidas = 0;
    for (int i = 0; i < movidas; ++i) {
      const Rect& m = marcos[i % 2];
      {
        std::lock_guard<std::mutex> l(dibujos.mutex);
        dibujos.lineas.clear();
      }
      // The client draws inside sway's 2-pixel border.
      const std::string ancho = std::to_string(static_cast<long>(m.ancho) - 4) + " ";
      auto t0 = Reloj::now();
      escritorio->fijarMarco(v.ventana, m);
      std::optional<double> tSway, tCliente;
      while ((!tSway || !tCliente) && Reloj::now() - t0 < std::chrono::seconds(2)) {
        if (!tSway && escritorio->marco(v.ventana) == m) tSway = microsegundos(Reloj::now() - t0);
        if (!tCliente) {
          std::lock_guard<std::mutex> l(dibujos.mutex);
          for (const auto& [cuando, tamano] : dibujos.lineas) {
            if (cuando >= t0 && tamano.starts_with(ancho)) tCliente = microsegundos(cuando - t0);
          }
        }
      }
      if (tSway && tCliente) {
        segunSway.push_back(*tSway);
        segunCliente.push_back(*tCliente);
      } else {
        ++perdidas;
      }
    }
    if (perdidas > 0) {
      std::printf("%s: %d de %d marcos no quedaron como se pidieron en 2 s\n", c.nombre, perdidas,
                  movidas);
    }
    cliente.terminar();
    lector.join();
    informar((std::string(c.nombre) + ": fijarMarco → frame in sway's tree").c_str(), segunSway);
    informar((std::string(c.nombre) + ": fijarMarco → client draws new size").c_str(),
             segunCliente);
  }
  return 0;
}
