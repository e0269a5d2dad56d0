#include "main/aplicacion_linux.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/aplicacion.h"
#include "app/vistas/facilidades_vistas.h"
#include "main/pedido_ajustes.h"
#include "ui/qt/bandeja_qt.h"
#include "ui/qt/ventana_ajustes.h"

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

// What the windows read and act on: the wired subsystems, the shell's permission and update
// state, Qt's key monitor and choosers, the Caps Lock controller and the build's version.
FacilidadesVistas facilidadesVentanas(Aplicacion& app, PanelAbrir& panel) {
  FacilidadesVistas base = facilidadesDe(app);
  FacilidadesVistas f{.ajustes = base.ajustes,
                      .atajos = base.atajos,
                      .tapa = base.tapa,
                      .espacio = base.espacio,
                      .archivos = base.archivos,
                      .panel = panel,
                      .catalogo = base.catalogo,
                      .zevadizi = base.zevadizi};
  f.cantidadTrackpads = base.cantidadTrackpads;
  EstadoPermiso& permiso = app.permiso();
  f.permiso.concedido = [&permiso] { return permiso.concedido(); };
  f.permiso.suscribir = [&permiso](std::function<void()> alCambiar) {
    return permiso.suscribir(std::move(alCambiar));
  };
  f.permiso.pedirPermiso = [&permiso] { permiso.pedirPermiso(); };
  Actualizaciones& act = app.actualizaciones();
  f.actualizaciones.hayControlador = [&act] { return act.hayControlador(); };
  f.actualizaciones.buscaAutomaticamente = [&act] { return act.buscaAutomaticamente(); };
  f.actualizaciones.fijarBuscaAutomaticamente = [&act](bool si) {
    act.fijarBuscaAutomaticamente(si);
  };
  f.actualizaciones.buscarActualizaciones = [&act] { act.buscarActualizaciones(); };
  f.actualizaciones.suscribir = [&act](std::function<void()> alCambiar) {
    return act.suscribir(std::move(alCambiar));
  };
  f.monitorTeclas = qt::monitorTeclasQt();
  f.ajustarBloqMayus = [&app] { app.bloqMayus.ajustar(false); };
  f.version = app.plataforma().instancia.versionCorta().value_or("");
  return f;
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
    Aplicacion app(plataforma);
    qt::PanelAbrirQt panelQt(plataforma.catalogoApps);
    // Made when the shell first shows a window, once the shell's state exists.
    std::optional<FacilidadesVistas> facilidades;
    qt::InterfazQt ui(
        [&](TipoVentana tipo) {
          if (!facilidades) facilidades.emplace(facilidadesVentanas(app, panelQt));
          return qt::crearVentana(tipo, *facilidades);
        },
        std::cerr);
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
