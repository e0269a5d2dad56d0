#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/atspi/accesibilidad_linux.h"
#include "backends/linux/dbus/avisos_notificacion.h"
#include "backends/linux/dbus/despertar_logind.h"
#include "backends/linux/dbus/vista_general_linux.h"
#include "backends/linux/evdev/dispositivo_uinput.h"
#include "backends/linux/evdev/multitouch_linux.h"
#include "backends/linux/evdev/permiso_linux.h"
#include "backends/linux/evdev/salida_uinput.h"
#include "backends/linux/gio/catalogo_apps_gio.h"
#include "backends/linux/gio/espacio_trabajo_gio.h"
#include "backends/linux/servicio/teclado_servicio.h"
#include "backends/linux/wayland/eleccion_escritorio.h"
#include "backends/linux/wayland/espacio_trabajo_wayland.h"
#include "backends/linux/wayland/vista_general_wayland.h"
#include "backends/linux/x11/bloq_mayus_x11.h"
#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/espacio_trabajo_linux.h"
#include "backends/linux/x11/eventos_x11.h"
#include "backends/linux/x11/lista_ventanas_x11.h"
#include "backends/linux/x11/pantallas_x11.h"
#include "backends/linux/x11/propios_x11.h"
#include "backends/linux/x11/ventanas_x11.h"
#include "backends/posix/plataforma_posix.h"
#include "platform/observable.h"
#include "platform/plataforma.h"

namespace tramola::linux_ {

// What the touchpads of this machine allow: how many there are, which can be read, and a line
// for each that cannot.
struct EstadoTouchpads {
  int presentes = 0;
  int legibles = 0;
  std::vector<std::string> problemas;  // log lines, one per unreadable touchpad
};
EstadoTouchpads revisarTouchpads(FuenteTouchpads& fuente, const AbridorTouchpad& abrir);

// A Linux desktop session on X11: the POSIX machine's facilities (run loop, settings file,
// processes …) with the desktop's in place of the absent ones: touchpads from evdev, events posted
// through XTest on the process' one X connection, the window overview of the running desktop, and
// wake-ups from logind. The toolkit's facilities (the choosers, the key monitor) come from the
// application, which makes them once the toolkit exists and passes them to plataforma().
// The keys of interest that another X client holds, as the grabs last found them. Main queue.
class TeclasAjenas : public Observable {
 public:
  const std::vector<TeclaDeInteres>& lista() const { return lista_; }
  void fijar(const std::vector<TeclaDeInteres>& lista) {
    if (lista == lista_) return;
    lista_ = lista;
    notificarCambio();
  }

 private:
  std::vector<TeclaDeInteres> lista_;
};

class PlataformaLinux {
 public:
  // On the display `pantalla` (none: $DISPLAY). None when no X display can be opened, with the
  // reason in `motivo`. `claves`: where the settings keep the overview's commands set by hand.
  static std::unique_ptr<PlataformaLinux> crear(const std::optional<std::string>& pantalla,
                                                std::string& motivo, const ClavesOrden& claves);
  // A session without X11 (Wayland): no X connection, no XTest and no taps; synthetic events go
  // out through the virtual device, or nowhere. The windows, the front application and the
  // clipboard come from the desktop's adapter, chosen once among `fabricas` (none: the ones this
  // build links, fabricasEscritorio()); the notices are the desktop's notifications.
  static std::unique_ptr<PlataformaLinux> crearSinX11(
      const ClavesOrden& claves, std::optional<FabricasEscritorio> fabricas = std::nullopt);
  PlataformaLinux(const PlataformaLinux&) = delete;
  PlataformaLinux& operator=(const PlataformaLinux&) = delete;

  // The desktop's bundle, with `reemplazos` in place of its own facilities.
  Plataforma plataforma(const Reemplazos& reemplazos = {});
  // Serves the X connection, if any, and logind's wake-ups on the run loop from now on (one log
  // line when the system bus cannot be reached). Losing the X server stops the run loop.
  void conectarAlBucle();
  // Stops the process as a terminal's Ctrl+Z asks (SIGTSTP, which the caller read and blocks),
  // having let go of every key grab first, so that no key waits for it meanwhile; returns once it
  // is continued (SIGCONT), with the grabs taken again.
  void detenerPorLaTerminal();

  posix::PlataformaPosix posix;
  MultitouchLinux multitouch;
  std::unique_ptr<ConexionX11> conexion;
  std::unique_ptr<EventosX11> eventos;
  // Tramola's virtual input device and the events posted through it, in place of XTest's, when
  // /dev/uinput could be written at start-up; none otherwise.
  std::unique_ptr<DispositivoUinput> dispositivo;
  std::unique_ptr<SalidaUinput> salida;
  // The window overview and the lone Super's launcher on this desktop.
  VistaGeneralLinux vistaGeneral;
  // On Wayland: the desktop's adapter (its windows, screens and clipboard), or why there is none,
  // and what stands on it: the front application and the overview where the desktop has no
  // other; the notices as notifications.
  // KDE Plasma's clipboard (the compositor's data control), which its adapter writes to: declared
  // first, so that it outlives the adapter.
  std::unique_ptr<PortapapelesDataControl> portapapelesKwin;
  std::unique_ptr<EscritorioWayland> escritorioWayland;
  std::string sinEscritorioWayland;
  std::unique_ptr<EspacioTrabajoWayland> espacioWayland;
  std::unique_ptr<VistaGeneralWayland> vistaGeneralWayland;
  std::unique_ptr<PanelesAvisoNotificacion> avisosNotificacion;
  // What keeps `f` from acting on this Wayland desktop, in one line of the settings window; none
  // where it acts, and on X11.
  std::optional<std::string> impedimentoWayland(FacilidadWayland f) const;
  // Windows, screens and the applications' accessibility trees, made with the first bundle.
  std::unique_ptr<VentanasEwmh> ventanas;
  std::unique_ptr<VentanasX11> ventanasX11;
  std::unique_ptr<PantallasX11> pantallas;
  std::unique_ptr<ListaVentanasX11> listaVentanas;
  std::unique_ptr<ArbolAtspi> arbolAtspi;
  std::unique_ptr<AccesibilidadLinux> accesibilidad;
  // Read access to the touchpads, in place of the Accessibility permission.
  PermisoLinux permiso{std::make_unique<TouchpadsUdev>()};
  std::unique_ptr<EspacioTrabajoLinux> espacio;
  // Without X11: applications, files and URLs opened through GIO; no front application.
  std::unique_ptr<EspacioTrabajoGio> espacioSinX11;
  CatalogoAppsGio catalogoApps;
  std::unique_ptr<BloqMayusX11> bloqMayus;
  TeclasAjenas teclasAjenas;
  // On X11, when the input service (tramola-entrada) answered at start-up: Tramola's clicks and
  // media keys through its virtual devices, in place of the virtual device above; the keys stay
  // the X grabs'. None otherwise.
  std::unique_ptr<CanalServicio> canalSalida;
  std::unique_ptr<SalidaServicio> salidaServicio;
  // On Wayland, the keyboard through the input service: its taps, Caps Lock and every synthetic
  // event (it takes the keyboard once the service answers). None on X11.
  std::unique_ptr<TecladoServicio> teclado;
  // Whether the keys go through the service now.
  bool tecladoPorServicio() const { return teclado && teclado->canal->conectado(); }

 private:
  explicit PlataformaLinux(const ClavesOrden& claves);
  // Makes the virtual device if it can and says once where synthetic events go out, and why.
  void elegirSalida(const std::string& sinXTest);
  std::unique_ptr<DespertarLogind> despertar_;
  Suscripcion pantalla_, perdida_;
};

}  // namespace tramola::linux_
