#include "main/aplicacion_linux.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "app/vistas/facilidades_vistas.h"
#include "backends/linux/evdev/permiso_linux.h"
#include "main/pedido_ajustes.h"
#include "main/textos_linux.h"
#include "ui/qt/aviso_qt.h"
#include "ui/qt/bandeja_qt.h"
#include "ui/qt/ventana_ajustes.h"

namespace tramola {

namespace {

// Qt ends the process itself when it loses its display (exit(1) on X11, _exit(1) on Wayland),
// right after saying so in English: what this process has to stop before that (the engine, which
// holds touchpads, key grabs and the helper's connection) is stopped here instead, and the
// process ends with Tramola's own line. A message handler is the one hook Qt gives there, and it
// is process-wide: so is this.
std::function<void(const char* que)>* alPerderPantalla = nullptr;
QtMessageHandler manejadorQtAnterior = nullptr;

void mensajeDeQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
  if (alPerderPantalla) {
    if (texto.startsWith("The X11 connection broke")) return (*alPerderPantalla)("x11");
    if (texto.startsWith("The Wayland connection broke") ||
        texto.startsWith("The Wayland connection experienced a fatal error")) {
      return (*alPerderPantalla)("wayland");
    }
  }
  if (manejadorQtAnterior) manejadorQtAnterior(tipo, contexto, texto);
}

std::string nombreWayland() {
  const char* v = std::getenv("WAYLAND_DISPLAY");
  return v && *v ? v : "wayland-0";
}

}  // namespace

linux_::ClavesOrden clavesOrden() {
  return {std::string(ajuste::TRVistaGeneral.clave), std::string(ajuste::TRVentanasApp.clave)};
}

EscritorioLinux buscarEscritorio(TipoSesion sesion) {
  EscritorioLinux e;
  if (sesion == TipoSesion::ninguna) {
    e.motivo = "no hay escritorio donde correr (ni DISPLAY ni WAYLAND_DISPLAY)";
    return e;
  }
  std::string motivo;
  auto p = sesion == TipoSesion::x11
               ? linux_::PlataformaLinux::crear(std::nullopt, motivo, clavesOrden())
               : linux_::PlataformaLinux::crearSinX11(clavesOrden());
  if (!p) {
    e.motivo = motivo;
    return e;
  }
  e.plataforma = std::move(p);
  return e;
}

bool plataformaWaylandInstalada() {
  const QDir carpeta(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !carpeta.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty();
}

TecladoLinux tecladoSinServicio() {
  TecladoLinux t;
  const std::string usuario = linux_::nombreUsuario();
  t.faltaServicio = lineaSinServicio(linux_::existeGrupo("tramola"),
                                     ::geteuid() == 0 || linux_::procesoEnGrupo("tramola"),
                                     linux_::usuarioEnGrupo(usuario, "tramola"), usuario);
  return t;
}

TecladoLinux tecladoLinux(const linux_::PlataformaLinux& p) {
  TecladoLinux t;
  t.servicio = p.tecladoPorServicio();
  if (!t.servicio && !p.conexion) t = tecladoSinServicio();
  return t;
}

FacilidadesVistas facilidadesEscritorio(Aplicacion& app, TipoSesion sesion,
                                        linux_::TeclasAjenas* ajenas, Intenciones* intenciones,
                                        std::function<TecladoLinux()> teclado,
                                        std::function<OfertaWayland()> oferta) {
  FacilidadesVistas f = facilidadesDe(app);
  if (ajenas) {
    f.ajenas.lista = [ajenas] { return ajenas->lista(); };
    f.ajenas.suscribir = [ajenas](std::function<void()> alCambiar) {
      return ajenas->suscribir(std::move(alCambiar));
    };
  }
  std::function<Impedimento(Intencion)> impedimento;
  if (intenciones) impedimento = [intenciones](Intencion i) { return intenciones->impedimento(i); };
  if (!teclado) teclado = [] { return tecladoSinServicio(); };
  f.alcance = [sesion, impedimento, teclado, oferta = std::move(oferta)](std::string_view clave) {
    Alcance a = alcanceLinux(sesion, clave, impedimento, teclado());
    return sesion == TipoSesion::wayland && oferta ? alcanceEnWayland(a, clave, oferta()) : a;
  };
  f.copiarTexto = [](const std::string& texto) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
  };
  // GNOME Shell, weston or KWin without Plasma show no tray icon: the window must be able to quit.
  f.salir = [&app] {
    if (auto* t = app.tramolaApp()) t->elegir(AccionMenu::salir);
  };
  // The desktop's own touchpad page, started directly; no button where there is none.
  f.abrirAjustesTrackpad = std::function<void()>{};
  const char* escritorio = std::getenv("XDG_CURRENT_DESKTOP");
  auto orden = ordenAjustesTouchpad(escritorio ? escritorio : "");
  auto ruta = orden ? linux_::buscarPrograma(orden->front()) : std::nullopt;
  if (ruta) {
    std::vector<std::string> args(orden->begin() + 1, orden->end());
    auto& procesos = app.plataforma().procesos;
    auto& registro = app.plataforma().registro;
    f.abrirAjustesTrackpad = [&procesos, &registro, ruta = *ruta, args] {
      if (!procesos.lanzar(ruta, args)) {
        registro.escribir("Tramola: no se pudo abrir " + ruta + " (los ajustes del touchpad)");
      }
    };
  }
  return f;
}

Reemplazos reemplazosAvisos(const linux_::PlataformaLinux& p, qt::AvisosQt& avisos) {
  Reemplazos r = avisos.reemplazos();
  if (!p.conexion) {
    r.panelesAviso = nullptr;
    if (p.escritorioWayland) r.portapapeles = nullptr;
  }
  return r;
}

Plataforma plataformaEscritorio(linux_::PlataformaLinux& p, qt::FacilidadesQt& toolkit) {
  return p.plataforma(toolkit.reemplazos());
}

int correrAplicacion(linux_::PlataformaLinux& p, bool abrirAjustes) {
  // Ctrl-C and the session's end are read on the run loop, so the engine is stopped in order, and
  // so is Ctrl+Z, which must let go of the key grabs before the process stops. Blocked before Qt
  // starts its threads, which inherit the mask.
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGINT);
  sigaddset(&senales, SIGTERM);
  sigaddset(&senales, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);
  int fd = signalfd(-1, &senales, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    p.posix.registro.escribir("Tramola: no se pueden atender las señales de fin");
    return 1;
  }
  const bool sinX11 = !p.conexion;
  if (sinX11) {
    // Qt would try X11 first where the session does not say it is Wayland, and abort the process
    // when its Wayland platform is not installed: both settled before it starts.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    if (!plataformaWaylandInstalada()) {
      p.posix.registro.escribir(
          "Tramola: falta la plataforma Wayland de Qt para mostrar el ícono y las ventanas "
          "(instalá el paquete qt6-wayland)");
      ::close(fd);
      return 1;
    }
    // Qt aborts the process when no compositor answers where WAYLAND_DISPLAY says.
    if (wl_display* d = wl_display_connect(nullptr)) {
      wl_display_disconnect(d);
    } else {
      p.posix.registro.escribir("Tramola: no hay ningún compositor Wayland en " + nombreWayland() +
                                " (WAYLAND_DISPLAY); sin él no puede mostrar el ícono ni las "
                                "ventanas");
      ::close(fd);
      return 1;
    }
    if (!p.tecladoPorServicio()) p.posix.registro.escribir(kLineaTecladoSinX11);
  }
  int argc = 1;
  char nombre[] = "tramola";
  char* argv[] = {nombre, nullptr};
  QApplication qapp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("Tramola");
  QGuiApplication::setDesktopFileName("tramola");  // the Wayland app id: tramola.desktop
  if (std::string motivo; !qt::traducirQt(motivo)) {
    p.posix.registro.escribir("Tramola: los diálogos de Qt quedan en inglés: " + motivo);
  }

  // One loop, Qt's: it sleeps until an event of its own or until the run loop's descriptor reads
  // ready, and then runs that pass of the run loop. Idle, nothing wakes it but the timers the
  // application really has. Nested loops (a modal alert, a chooser) serve the run loop too.
  auto& bucle = p.posix.bucle;
  QSocketNotifier listo(bucle.descriptor(), QSocketNotifier::Read);
  QObject::connect(&listo, &QSocketNotifier::activated, [&bucle] { bucle.atender(); });
  // Every Qt loop running leaves at once, the loop of a modal window too; `fin` keeps the main
  // loop from starting when the request came during the start-up.
  bool fin = false;
  auto terminar = [&fin] {
    fin = true;
    QCoreApplication::exit(0);
  };
  Suscripcion senal = bucle.vigilar(fd, [fd, &terminar, &p] {
    signalfd_siginfo info;
    bool fin = false;
    while (::read(fd, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo == SIGTSTP) {
        p.detenerPorLaTerminal();
      } else {
        fin = true;
      }
    }
    if (fin) terminar();
  });

  qt::FacilidadesQt toolkit(p.catalogoApps);
  qt::AvisosQt avisos;
  Plataforma plataforma = reemplazar(plataformaEscritorio(p, toolkit), reemplazosAvisos(p, avisos));
  p.posix.preferencias.vigilar(bucle);
  // Registering the lid helper says what this machine lacks, not how to install it again.
  p.posix.zevadizi.fijarQueFalta([] { return lineaAyudante(leerAyudante()); });
  p.conectarAlBucle();
  // Without the display there is nothing left to serve: stop in order, as on the session's end,
  // and say so with the exit status.
  bool pantallaPerdida = false;
  Suscripcion sinPantalla;
  if (p.conexion) {
    sinPantalla = p.conexion->alPerderse([&] {
      pantallaPerdida = true;
      terminar();
    });
  }
  int estado = 0;
  {
    Aplicacion app(plataforma);
    // When Qt finds the display gone first: the same end, from inside Qt, which ends the process
    // itself if this returns.
    // Qt may find the display gone on two threads at once (its own event thread and this one),
    // and ends the process as soon as this returns on either: the first one stops everything,
    // and the other waits for it to end the process. On the same thread (stopping touched the
    // display again) once is enough.
    std::mutex perdiendo;
    std::atomic<std::thread::id> quienPierde{};
    std::function<void(const char*)> perder = [&](const char* que) {
      if (quienPierde.load() == std::this_thread::get_id()) return;
      perdiendo.lock();  // never unlocked: the holder ends the process
      quienPierde = std::this_thread::get_id();
      if (std::string_view(que) == "wayland") {
        plataforma.registro.escribir("Tramola: se perdió la conexión con el compositor Wayland " +
                                     nombreWayland());
      } else if (p.conexion && !p.conexion->perdida()) {
        plataforma.registro.escribir("Tramola: se perdió la conexión con la pantalla X11 " +
                                     p.conexion->nombre());
      }
      app.delegado()->alTerminar();
      plataforma.registro.escribir("Tramola: terminó");
      std::fflush(nullptr);
      std::_Exit(1);
    };
    alPerderPantalla = &perder;
    manejadorQtAnterior = qInstallMessageHandler(mensajeDeQt);
    app.textos = textosLinux(plataforma.instancia.versionCorta().value_or(""));
    app.copiaDescarga.fijarTextoCopiado(app.textos.copiado);
    // A second start (from the menu, say) opens the running copy's window, as `tramola ajustes`.
    app.abrirAjustesDeLaOtraCopia = [] {
      std::string motivo;
      auto ruta = rutaPedidoAjustes(motivo);
      return ruta && pedirAjustes(*ruta);
    };
    // Made when the shell first shows a window, once the shell's state exists.
    std::optional<FacilidadesVistas> facilidades;
    qt::InterfazQt ui(
        [&](TipoVentana tipo) {
          if (!facilidades) {
            facilidades.emplace(facilidadesEscritorio(
                app, p.conexion ? TipoSesion::x11 : TipoSesion::wayland, &p.teclasAjenas,
                &plataforma.intenciones, [&p] { return tecladoLinux(p); },
                [&p] {
                  using F = linux_::FacilidadWayland;
                  return OfertaWayland{.frente = p.impedimentoWayland(F::frente),
                                       .ventanas = p.impedimentoWayland(F::ventanas),
                                       .portapapeles = p.impedimentoWayland(F::portapapeles)};
                }));
          }
          return qt::crearVentana(tipo, *facilidades);
        },
        std::cerr);
    ui.alTerminar(terminar);
    ui.alElegir([&](AccionMenu a) { app.tramolaApp()->elegir(a); });
    if (app.arrancarApp(ui)) {
      if (auto linea = p.posix.servicios.renovarArranque()) plataforma.registro.escribir(*linea);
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
      if (!fin) QApplication::exec();
      app.delegado()->alTerminar();
      if (pantallaPerdida) estado = 1;
    } else if (ui.terminada() && !app.delegado()->cedioALaOtraCopia()) {
      estado = 1;
    }
    qInstallMessageHandler(manejadorQtAnterior);
    alPerderPantalla = nullptr;
  }
  senal.quitar();
  ::close(fd);
  plataforma.registro.escribir("Tramola: terminó");
  return estado;
}

}  // namespace tramola
