#include "backends/linux/plataforma_linux.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "backends/linux/evdev/eleccion_salida.h"
#include "backends/linux/gio/navegadores_linux.h"

namespace tramola::linux_ {

// Opens each touchpad as a probe. With three present and one that cannot be opened, the result is
// presentes 3, legibles 2 and one line in problemas. If the search itself fails, both counts stay
// 0 and problemas holds that single reason, which tells it apart from a machine with no touchpads.
EstadoTouchpads revisarTouchpads(FuenteTouchpads& fuente, const AbridorTouchpad& abrir) {
  EstadoTouchpads e;
  std::string error;
  if (!fuente.iniciar(error)) {
    e.problemas.push_back("Tramola: no se pueden buscar touchpads: " + error);
    return e;
  }
  for (const auto& t : fuente.presentes()) {
    ++e.presentes;
    auto a = abrir(t.ruta);
    if (a.origen) {
      ++e.legibles;
    } else {
      e.problemas.push_back(lineaTouchpadIlegible(t.ruta, t.nombre, a));
    }
  }
  return e;
}

std::unique_ptr<PlataformaLinux> PlataformaLinux::crear(const std::optional<std::string>& pantalla,
                                                        std::string& motivo,
                                                        const ClavesOrden& claves) {
  std::unique_ptr<PlataformaLinux> p(new PlataformaLinux(claves));
  p->conexion = ConexionX11::abrir(pantalla, p->posix.registro, motivo);
  if (!p->conexion) return nullptr;
  p->eventos = EventosX11::abrir(*p->conexion, p->posix.bucle, p->posix.bucle, p->posix.reloj,
                                 p->posix.registro, motivo);
  if (!p->eventos) return nullptr;
  p->espacio = std::make_unique<EspacioTrabajoLinux>(*p->conexion, p->posix.registro);
  // Started now, so that it is ready by the time the engine asks for its keys.
  if (auto* proceso = p->eventos->procesoTeclas()) {
    p->bloqMayus = std::make_unique<BloqMayusX11>(*proceso);
  }
  p->eventos->opcionesCaptura().antesDeDecidir = [c = p->conexion.get()] {
    if (c->servida()) c->atender();
  };
  p->eventos->opcionesCaptura().navegadorAlFrente = [e = p->espacio.get()] {
    return esNavegadorLinux(e->bundleDelFrente());
  };
  p->eventos->opcionesCaptura().alCambiarAjenas =
      [a = &p->teclasAjenas](const std::vector<TeclaDeInteres>& lista) { a->fijar(lista); };
  // The keys are always the X grabs': they leave another program's combinations (a window
  // manager's) to it, tell which ones it holds, and need no root. With the input service
  // answering, Tramola's clicks and media keys go out through its virtual devices; what it types
  // stays on XTest, which follows the modifiers held on X11 and its keymap.
  auto canal = std::make_unique<CanalServicio>(
      rutaSocketEntrada(), p->posix.bucle, p->posix.bucle, p->posix.registro,
      "los clicks y las teclas multimedia de Tramola salen por X11");
  if (canal->esperarSaludo(5.0)) {
    canal->fijarConsecuencia(
        "los clicks y las teclas multimedia de Tramola salen por X11 (XTest) hasta que vuelva");
    p->canalSalida = std::move(canal);
    p->salidaServicio = std::make_unique<SalidaServicio>(*p->canalSalida, *p->eventos);
    p->posix.registro.escribir(
        "Tramola: los clicks y las teclas multimedia de Tramola van por el servicio de teclado "
        "(tramola-entrada); el teclado, por X11");
    return p;
  }
  p->elegirSalida("");
  return p;
}

std::unique_ptr<PlataformaLinux> PlataformaLinux::crearSinX11(
    const ClavesOrden& claves, std::optional<FabricasEscritorio> fabricas) {
  std::unique_ptr<PlataformaLinux> p(new PlataformaLinux(claves));
  // The keyboard only through the input service; Tramola's clicks and keys too, once it answers.
  p->teclado =
      abrirTecladoServicio(p->posix, nullptr, nullptr,
                           "en Wayland las funciones del teclado de Tramola no actúan", false);
  if (p->teclado->canal->conectado()) {
    p->posix.registro.escribir(
        "Tramola: el teclado, los clicks y las teclas de Tramola van por el servicio de teclado "
        "(tramola-entrada)");
  } else {
    p->elegirSalida("no hay pantalla X11");
    p->teclado->eventos->fijarResto(p->salida.get());
  }
  // The desktop's own means for the front window, its verbs and the clipboard.
  const char* escritorio = std::getenv("XDG_CURRENT_DESKTOP");
  auto eleccion = elegirEscritorioWayland(
      escritorio ? escritorio : "",
      fabricas ? *fabricas : fabricasEscritorio(p->posix.registro, p->portapapelesKwin),
      p->posix.registro);
  p->escritorioWayland = std::move(eleccion.escritorio);
  p->sinEscritorioWayland = std::move(eleccion.motivo);
  if (p->escritorioWayland) {
    p->espacioWayland =
        std::make_unique<EspacioTrabajoWayland>(*p->escritorioWayland, p->posix.registro);
    p->vistaGeneralWayland = std::make_unique<VistaGeneralWayland>(
        p->vistaGeneral, *p->escritorioWayland, p->posix.registro);
    // The rules that read the front application read it from the adapter's kept state.
    auto& o = p->teclado->eventos->opciones();
    o.navegadorAlFrente = [e = p->espacioWayland.get()] {
      return esNavegadorLinux(e->bundleDelFrente());
    };
  } else {
    p->espacioSinX11 = std::make_unique<EspacioTrabajoGio>(p->posix.registro);
  }
  p->avisosNotificacion =
      std::make_unique<PanelesAvisoNotificacion>(p->posix.bucle, p->posix.bucle, p->posix.registro);
  return p;
}

std::optional<std::string> PlataformaLinux::impedimentoWayland(FacilidadWayland f) const {
  if (conexion) return std::nullopt;
  if (!escritorioWayland) return sinEscritorioWayland;
  return escritorioWayland->impedimento(f);
}

void PlataformaLinux::elegirSalida(const std::string& sinXTest) {
  std::string sinUinput;
  // A second copy only says that one runs already and ends (or runs without the engine, which
  // posts nothing): a device of its own would be a second "Tramola" beside the first one's.
  if (hayOtraCopia(posix.instancia)) {
    sinUinput = "ya corre otra copia de Tramola con su dispositivo virtual";
  } else {
    dispositivo = DispositivoUinput::crear(descripcionTramola(), sinUinput);
  }
  const auto eleccion = linux_::elegirSalida(sinUinput, sinXTest);
  posix.registro.escribir(eleccion.linea);
  if (eleccion.salida == Salida::uinput) {
    salida = std::make_unique<SalidaUinput>(*dispositivo, posix.registro, eventos.get());
    if (eventos) eventos->opcionesCaptura().nodoPropio = dispositivo->nodo();
  }
}

namespace {

std::string escritorioActual() {
  const char* variable = std::getenv("XDG_CURRENT_DESKTOP");
  return variable ? variable : "";
}

}  // namespace

PlataformaLinux::PlataformaLinux(const ClavesOrden& claves)
    : multitouch(posix.registro, std::make_unique<TouchpadsUdev>()),
      vistaGeneral(posix.preferencias, posix.procesos, posix.registro, claves, escritorioActual()) {
}

Plataforma PlataformaLinux::plataforma(const Reemplazos& reemplazos) {
  if (!ventanas && conexion) {
    ventanas = std::make_unique<VentanasEwmh>(*conexion);
    ventanasX11 = std::make_unique<VentanasX11>(*ventanas);
    pantallas = std::make_unique<PantallasX11>(*ventanas);
    listaVentanas = std::make_unique<ListaVentanasX11>(*ventanas);
    arbolAtspi = std::make_unique<ArbolAtspi>(posix.registro);
    accesibilidad = std::make_unique<AccesibilidadLinux>(*ventanasX11, *arbolAtspi);
  } else if (!accesibilidad && escritorioWayland) {
    // The adapter's front window names the process whose tree Esc reads.
    arbolAtspi = std::make_unique<ArbolAtspi>(posix.registro);
    accesibilidad = std::make_unique<AccesibilidadLinux>(*escritorioWayland, *arbolAtspi);
  }
  EscritorioWayland* w = escritorioWayland.get();
  Intenciones* intenciones =
      vistaGeneralWayland ? static_cast<Intenciones*>(vistaGeneralWayland.get()) : &vistaGeneral;
  // The desktop's own facilities in place of the machine's absent ones, then the caller's.
  Eventos* salen = salida ? static_cast<Eventos*>(salida.get()) : eventos.get();
  if (salidaServicio) salen = salidaServicio.get();
  if (teclado) salen = teclado->eventos.get();
  DemoraBloqMayus* demora =
      teclado ? static_cast<DemoraBloqMayus*>(teclado->bloqMayus.get()) : bloqMayus.get();
  EspacioTrabajo* espacioSesion = espacio ? static_cast<EspacioTrabajo*>(espacio.get())
                                  : espacioWayland
                                      ? static_cast<EspacioTrabajo*>(espacioWayland.get())
                                      : espacioSinX11.get();
  Plataforma escritorio =
      posix.plataforma({.multitouch = &multitouch,
                        .eventos = salen,
                        .intenciones = intenciones,
                        .espacio = espacioSesion,
                        .pantallas = pantallas ? static_cast<Pantallas*>(pantallas.get()) : w,
                        .accesibilidad = accesibilidad.get(),
                        .ventanas = ventanasX11 ? static_cast<Ventanas*>(ventanasX11.get()) : w,
                        .listaVentanas = listaVentanas.get(),
                        .portapapeles = w,
                        .panelesAviso = avisosNotificacion.get(),
                        .catalogoApps = &catalogoApps,
                        .permisoAccesibilidad = &permiso,
                        .demoraBloqMayus = demora});
  return reemplazar(escritorio, reemplazos);
}

void PlataformaLinux::conectarAlBucle() {
  if (conexion) {
    pantalla_ = conexion->servirEn(posix.bucle, [this](int fd, std::function<void()> alPoderLeer) {
      return posix.bucle.vigilar(fd, std::move(alPoderLeer));
    });
    // Every X facility stands on the display: without it there is nothing left to do but stop in
    // order, as on the session's end. The connection's own line says why.
    perdida_ = conexion->alPerderse([this] { posix.bucle.detener(); });
  }
  if (portapapelesKwin) portapapelesKwin->conectar(posix.bucle);
  if (escritorioWayland) escritorioWayland->conectar(posix.bucle);
  // The accessibility bus may end and start again: followed, so Esc goes with it.
  if (arbolAtspi) arbolAtspi->seguir(posix.bucle);
  std::string error;
  auto bus = BusDbus::abrir(BusDbus::Cual::sistema, error);
  if (!bus) {
    posix.registro.escribir(
        "Tramola: no se puede seguir el despertar del sistema: sin bus del "
        "sistema (" +
        error + ")");
    return;
  }
  despertar_ =
      DespertarLogind::seguir(std::move(*bus), posix.bucle, posix.notificaciones, posix.registro);
}

}  // namespace tramola::linux_

namespace tramola::linux_ {

void PlataformaLinux::detenerPorLaTerminal() {
  // Through the service, the keys of interest are let go as the grabs are.
  auto* proceso = eventos && !teclado ? eventos->procesoTeclas() : nullptr;
  if (teclado) teclado->canal->apartarTeclas(true);
  if (proceso && !proceso->soltar(0.2)) {
    posix.registro.escribir(
        "Tramola: el proceso de las teclas no contestó antes de detenerse; deja pasar las teclas "
        "mientras Tramola está detenida");
  }
  // The signal's own default action stops the process once the signal is let through.
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  struct sigaction porOmision = {}, antes = {};
  porOmision.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &porOmision, &antes);
  ::kill(::getpid(), SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  // Continued.
  ::pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &antes, nullptr);
  if (proceso) proceso->retomar();
  if (teclado) teclado->canal->apartarTeclas(false);
}

}  // namespace tramola::linux_
