#include "main/aplicacion_linux.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "app/aplicacion.h"
#include "main/pedido_ajustes.h"
#include "ui/qt/bandeja_qt.h"

namespace tramola {

EscritorioLinux buscarEscritorio(bool exigirTouchpad) {
  EscritorioLinux e;
  const char* pantalla = std::getenv("DISPLAY");
  if (!pantalla || !*pantalla) {
    e.motivo = "no hay pantalla X11 (DISPLAY está vacía)";
    return e;
  }
  std::string motivo;
  auto p = linux_::PlataformaLinux::crear(std::nullopt, motivo);
  if (!p) {
    e.motivo = motivo;
    return e;
  }
  if (exigirTouchpad) {
    linux_::TouchpadsUdev fuente;
    auto estado = linux_::revisarTouchpads(fuente, linux_::abrirTouchpadEvdev);
    if (estado.presentes == 0) {
      e.motivo = "no se encontró ningún touchpad";
      return e;
    }
    if (estado.legibles == 0) {
      e.motivo = "ningún touchpad se puede leer; hace falta pertenecer al grupo input (" +
                 std::to_string(estado.presentes) + " encontrado" +
                 (estado.presentes == 1 ? "" : "s") + ")";
      for (const auto& linea : estado.problemas) p->posix.registro.escribir(linea);
      return e;
    }
  }
  e.plataforma = std::move(p);
  return e;
}

namespace {

// Qt's events (the display's, the menu's, its timers) are served from the run loop at this pace:
// fast enough that the menu and the windows answer at once.
constexpr double kIntervaloQt = 0.02;

// The windows' contents are made elsewhere; until they are wired in, each window is an empty
// frame with its title.
QWidget* ventanaVacia(TipoVentana) {
  return new QWidget;
}

}  // namespace

int correrAplicacion(linux_::PlataformaLinux& p, bool abrirAjustes) {
  // Ctrl-C and the session's end stop the loop, so the engine is stopped in order.
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGINT);
  sigaddset(&senales, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);
  int fd = signalfd(-1, &senales, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    p.posix.registro.escribir("Tramola: no se pueden atender las señales de fin");
    return 1;
  }
  auto& bucle = p.posix.bucle;
  Suscripcion fin = bucle.vigilar(fd, [&] {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == sizeof info) {
    }
    bucle.detener();
  });

  Plataforma plataforma = p.plataforma();
  p.posix.preferencias.vigilar(bucle);
  p.conectarAlBucle();
  int argc = 1;
  char nombre[] = "tramola";
  char* argv[] = {nombre, nullptr};
  QApplication qapp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("Tramola");
  int estado = 0;
  {
    qt::InterfazQt ui(ventanaVacia, std::cerr);
    Aplicacion app(plataforma);
    ui.alTerminar([&] { bucle.detener(); });
    ui.alElegir([&](AccionMenu a) { app.tramolaApp()->elegir(a); });
    Suscripcion eventosQt =
        bucle.temporizadorRepetido(kIntervaloQt, [] { QCoreApplication::processEvents(); });
    if (app.arrancarApp(ui)) {
      std::string motivo;
      std::unique_ptr<ServidorAjustes> servidor;
      if (auto ruta = rutaPedidoAjustes(motivo)) {
        servidor = ServidorAjustes::escuchar(
            bucle, *ruta, [&] { app.delegado()->mostrarVentanaAjustes(); }, motivo);
      }
      if (!servidor) {
        plataforma.registro.escribir("Tramola: \"tramola ajustes\" no va a llegar a esta copia: " +
                                     motivo);
      }
      if (abrirAjustes) app.delegado()->mostrarVentanaAjustes();
      plataforma.registro.escribir("Tramola: corriendo en este escritorio (Ctrl-C para salir)");
      bucle.ejecutar();
      app.delegado()->alTerminar();
    } else if (ui.terminada()) {
      estado = 1;
    }
  }
  fin.quitar();
  ::close(fd);
  plataforma.registro.escribir("Tramola: terminó");
  return estado;
}

}  // namespace tramola
