// What the key grabs cost a key press that Tramola passes on, on an X server of its own (Xvfb):
//  - how long the keyboard stays frozen per grabbed press, from the event reaching the process
//    that holds the grabs to XAllowEvents (the main queue answers "pass" at once);
//  - the time from XTest sending the press to the focused client receiving it, without Tramola
//    and with the combination grabbed, and the difference.
//
//   build/release/bench/bench_captura_teclas [PRESSES]   (10000 by default)
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/linux/x11/captura_teclas_x11.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/registro_stderr.h"
#include "backends/posix/reloj_posix.h"
#include "percentil.h"
#include "platform/teclado.h"

namespace {

using namespace tramola;
using Reloj = std::chrono::steady_clock;

// The focused client and the user's keyboard.
struct Escena {
  explicit Escena(const std::string& pantalla)
      : cliente(XOpenDisplay(pantalla.c_str())), teclado(XOpenDisplay(pantalla.c_str())) {
    ventana = XCreateSimpleWindow(cliente, DefaultRootWindow(cliente), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(cliente, ventana, KeyPressMask | StructureNotifyMask);
    XMapWindow(cliente, ventana);
    XEvent e;
    do XNextEvent(cliente, &e);
    while (e.type != MapNotify);
    XSetInputFocus(cliente, ventana, RevertToParent, CurrentTime);
    XSync(cliente, False);
    d = XKeysymToKeycode(teclado, XK_d);
    control = XKeysymToKeycode(teclado, XK_Control_L);
    alt = XKeysymToKeycode(teclado, XK_Alt_L);
  }
  ~Escena() {
    XCloseDisplay(teclado);
    XCloseDisplay(cliente);
  }
  // Seconds from sending each press of ⌃⌥D to the client receiving it.
  std::vector<double> medir(int n) {
    std::vector<double> r;
    XTestFakeKeyEvent(teclado, control, True, CurrentTime);
    XTestFakeKeyEvent(teclado, alt, True, CurrentTime);
    XSync(teclado, False);
    for (int i = 0; i < n; ++i) {
      const auto t0 = Reloj::now();
      XTestFakeKeyEvent(teclado, d, True, CurrentTime);
      XTestFakeKeyEvent(teclado, d, False, CurrentTime);
      XFlush(teclado);
      XEvent e;
      do XNextEvent(cliente, &e);
      while (e.type != KeyPress || e.xkey.keycode != d);
      r.push_back(std::chrono::duration<double>(Reloj::now() - t0).count());
    }
    XTestFakeKeyEvent(teclado, alt, False, CurrentTime);
    XTestFakeKeyEvent(teclado, control, False, CurrentTime);
    XSync(teclado, False);
    return r;
  }
  Display* cliente;
  Display* teclado;
  Window ventana;
  KeyCode d, control, alt;
};

void imprimir(const char* que, const std::vector<double>& v) {
  std::printf("%-44s p50 %8.1f µs   p99 %8.1f µs   (n=%zu)\n", que, banco::percentil(v, 0.5) * 1e6,
              banco::percentil(v, 0.99) * 1e6, v.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  XInitThreads();
  if (::access("/usr/bin/Xvfb", X_OK) != 0) {
    std::printf("bench_captura_teclas: falta Xvfb (paquete xvfb); no se mide nada\n");
    return 0;
  }
  linux_::prueba::ServidorX xvfb;
  const std::string pantalla = xvfb.nombre();
  if (pantalla.empty()) {
    std::fprintf(stderr, "bench_captura_teclas: Xvfb no arrancó\n");
    return 1;
  }
  int estado = 0;
  {
    Escena escena(pantalla);
    escena.medir(200);  // warm up
    const auto sin = escena.medir(n);

    posix::RegistroStderr registro;
    posix::BuclePosix bucle;
    std::mutex m;
    std::vector<double> congelado;
    congelado.reserve(static_cast<std::size_t>(n) + 1000);
    linux_::OpcionesCaptura opciones;
    opciones.alResponder = [&](double s) {
      std::lock_guard l(m);
      congelado.push_back(s);
    };
    std::string error;
    auto proceso =
        linux_::ProcesoTeclasX11::lanzar(TRAMOLA_TECLAS, pantalla, bucle, bucle, registro, error);
    std::unique_ptr<linux_::CapturaTeclasX11> captura;
    if (proceso) {
      captura = std::make_unique<linux_::CapturaTeclasX11>(
          *proceso, [](std::uint32_t, const Evento&) { return Veredicto::pasar; }, opciones);
      captura->fijarTeclasDeInteres({TeclaDeInteres{KEY_D, kCtrl | kAlt}});
    }
    // Before the loop runs: the grabs' answers are read here, then by the loop alone.
    if (!captura || !captura->esperarCapturas()) {
      std::fprintf(stderr, "bench_captura_teclas: %s\n",
                   error.empty() ? "las capturas no llegaron" : error.c_str());
      estado = 1;
    } else {
      std::thread principal([&] { bucle.ejecutar(); });
      escena.medir(200);
      {
        std::lock_guard l(m);
        congelado.clear();
      }
      const auto con = escena.medir(n);
      bucle.detener();
      principal.join();
      std::lock_guard l(m);
      imprimir("teclado congelado por pulsación capturada", congelado);
      imprimir("pulsación al cliente, sin Tramola", sin);
      imprimir("pulsación al cliente, capturada y pasada", con);
      std::printf("%-44s p50 %8.1f µs   p99 %8.1f µs\n", "agregado por Tramola (con − sin)",
                  (banco::percentil(con, 0.5) - banco::percentil(sin, 0.5)) * 1e6,
                  (banco::percentil(con, 0.99) - banco::percentil(sin, 0.99)) * 1e6);
    }
    captura.reset();
    proceso.reset();
  }
  return estado;
}
