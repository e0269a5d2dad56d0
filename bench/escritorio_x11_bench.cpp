// The window and alert actions on a real X desktop of their own: Xvfb with openbox, the
// accessibility bus, a client window and a GTK dialog (zenity). Each run is timed alone; the
// figures are the median and the 99th percentile over 200 runs.
//
//   build/release/bench/bench_escritorio_x11
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "accessibility/acceso_ax.h"
#include "accessibility/arreglo_ventanas.h"
#include "accessibility/carteles_esc.h"
#include "backends/linux/atspi/accesibilidad_linux.h"
#include "backends/linux/x11/ventanas_x11.h"
#include "backends/posix/ausentes_posix.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "percentil.h"
// The tests' desktop: servers started and stopped by pid, a client window of its own.
#include "backends/linux/escritorio_prueba.h"

namespace tramola::linux_ {
namespace {

using prueba::esperarQue;
using prueba::existe;

class ColaQuieta final : public ColaPrincipal {
 public:
  void publicar(Tarea) override {}
  void publicarTras(double, Tarea) override {}
  Suscripcion temporizadorRepetido(double, Tarea) override { return {}; }
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string&) override { return nullptr; }
};

// The desktop, made on first use and ended with the program.
class Escritorio : public prueba::EscritorioX {
 public:
  bool montar(std::string& motivo) {
    if (!existe(prueba::ServidorX::kXvfb) || !existe(prueba::kOpenbox)) {
      motivo = "faltan Xvfb u openbox (paquetes xvfb, openbox)";
      return false;
    }
    motivo = arrancar();
    if (!motivo.empty()) return false;
    // The accessibility bus from the start, as on a desktop.
    if (existe("/usr/libexec/at-spi-bus-launcher") && existe(prueba::BusPrivado::kDbusDaemon)) {
      bus.emplace();
      sesion.emplace("DBUS_SESSION_BUS_ADDRESS", bus->direccion());
      lanzador.emplace(
          std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
          std::vector<std::string>{}, false, true);
      if (!bus->esperarNombre("org.a11y.Bus")) {
        lanzador.reset();
        sesion.reset();
        bus.reset();
      }
    }
    x11 = std::make_unique<VentanasX11>(*ventanas);
    arbol = std::make_unique<ArbolAtspi>(registro);
    ax = std::make_unique<AccesibilidadLinux>(*x11, *arbol);
    frente = std::make_unique<prueba::FrenteX11>(*ventanas);
    acceso = std::make_unique<AccesoAX>(*ax, *x11, eventos);
    arreglo = std::make_unique<ArregloVentanas>(*acceso, *pantallas);
    carteles = std::make_unique<CartelesEsc>(*acceso, *frente, ajustes, despachador);
    // Another client that reads the geometry, as the user's eyes would.
    std::string error;
    observador = ConexionX11::abrir(servidor->nombre(), registro, error);
    if (!observador) {
      motivo = error;
      return false;
    }
    ventanasObservador = std::make_unique<VentanasEwmh>(*observador);
    return true;
  }
  ~Escritorio() {
    ventana.reset();
    carteles.reset();
    arreglo.reset();
    acceso.reset();
    ax.reset();
    dialogo.reset();
    lanzador.reset();
    sesion.reset();
    bus.reset();
    ventanasObservador.reset();
    observador.reset();
    detener();
  }

  // The accessibility bus and a dialog in front; false when a piece is missing.
  bool abrirDialogo(std::string& motivo) {
    if (dialogo) return true;
    for (const char* p :
         {"/usr/bin/zenity", "/usr/libexec/at-spi-bus-launcher", prueba::BusPrivado::kDbusDaemon}) {
      if (!existe(p)) {
        motivo = std::string("falta ") + p;
        return false;
      }
    }
    if (!bus) {
      motivo = "sin bus de accesibilidad";
      return false;
    }
    dialogo.emplace(
        std::vector<std::string>{"/usr/bin/zenity", "--question", "--text=Hay una versión nueva",
                                 "--ok-label=Actualizar", "--cancel-label=Ahora no"},
        std::vector<std::string>{}, false, true);
    // In front, as the window a user just opened; openbox may leave the focus where it was.
    VentanaX suya = 0;
    esperarQue([&] {
      for (VentanaX w : ventanas->pila()) {
        if (ventanas->pid(w) == dialogo->pid()) suya = w;
      }
      return suya != 0;
    });
    if (suya != 0 && ventanas->activa() != suya) ventanas->activar(suya);
    bool listo = esperarQue([&] {
      return suya != 0 && ventanas->activa() == suya &&
             static_cast<bool>(arbol->aplicacion(dialogo->pid(), 1));
    });
    if (!listo) motivo = "el diálogo no pasó al frente";
    return listo;
  }

  posix::EventosAusentes eventos;
  AjustesMotor ajustes;
  ColaQuieta cola;
  Despachador despachador{cola};
  std::unique_ptr<VentanasX11> x11;
  std::unique_ptr<ArbolAtspi> arbol;
  std::unique_ptr<AccesibilidadLinux> ax;
  std::unique_ptr<prueba::FrenteX11> frente;
  std::unique_ptr<AccesoAX> acceso;
  std::unique_ptr<ArregloVentanas> arreglo;
  std::unique_ptr<CartelesEsc> carteles;
  std::unique_ptr<prueba::VentanaPrueba> ventana;
  std::unique_ptr<ConexionX11> observador;
  std::unique_ptr<VentanasEwmh> ventanasObservador;
  std::optional<prueba::BusPrivado> bus;
  std::optional<posix::prueba::VariableEntorno> sesion;
  std::optional<prueba::Hijo> lanzador, dialogo;
};

// Ended by main(), before the X connection's own process-wide state goes at exit.
std::unique_ptr<Escritorio> e;

Escritorio* escritorio(benchmark::State& state) {
  static std::string motivo;
  static bool intentado = false;
  if (!intentado) {
    intentado = true;
    e = std::make_unique<Escritorio>();
    if (!e->montar(motivo)) e.reset();
  }
  if (!e) state.SkipWithError(motivo.c_str());
  return e.get();
}

// 200 timed runs of one iteration each, reported as their median and 99th percentile.
void medirCadaVez(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(200)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("p50",
                          [](const std::vector<double>& v) { return banco::percentil(v, 0.5); })
      ->ComputeStatistics("p99",
                          [](const std::vector<double>& v) { return banco::percentil(v, 0.99); })
      ->ReportAggregatesOnly(true);
}

// From the action (what the key runs) to the new frame as another client reads it.
void BM_MitadVentanaHastaVerla(benchmark::State& state) {
  Escritorio* e = escritorio(state);
  if (!e) return;
  if (!e->ventana) e->ventana = e->abrirVentana();
  auto& v = e->ventana;
  if (!v) {
    state.SkipWithError("openbox no tomó la ventana");
    return;
  }
  bool izquierda = true;
  for (auto _ : state) {
    Rect esperado = izquierda ? Rect{0, 0, 320, 480} : Rect{320, 0, 320, 480};
    auto t0 = std::chrono::steady_clock::now();
    e->arreglo->mitadVentana(izquierda);
    while (e->ventanasObservador->marco(v->id()) != esperado) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(5)) {
        state.SkipWithError("la ventana no llegó a su mitad");
        return;
      }
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    izquierda = !izquierda;
  }
}
BENCHMARK(BM_MitadVentanaHastaVerla)->Apply(medirCadaVez);

// The accessibility search of one Esc press on a GTK question dialog: the dismissing button is
// found (and not pressed, so the dialog stays for the next run).
void BM_EscBuscaEnDialogo(benchmark::State& state) {
  Escritorio* e = escritorio(state);
  if (!e) return;
  std::string motivo;
  if (!e->abrirDialogo(motivo)) {
    state.SkipWithError(motivo.c_str());
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto a = e->carteles->analizarCartel();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (a.decision != DecisionCartel::descartar) {
      state.SkipWithError("no se encontró el botón");
      return;
    }
  }
}
BENCHMARK(BM_EscBuscaEnDialogo)->Apply(medirCadaVez);

}  // namespace

void desmontar() {
  e.reset();
}

}  // namespace tramola::linux_

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tramola::linux_::desmontar();
  return 0;
}
