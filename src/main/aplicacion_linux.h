#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/vistas/facilidades_vistas.h"
#include "backends/linux/plataforma_linux.h"
#include "main/sesion.h"
#include "main/textos_linux.h"

namespace tramola::qt {
class FacilidadesQt;
class AvisosQt;
}  // namespace tramola::qt

namespace tramola {

class Aplicacion;

// This machine's desktop, when Tramola can run on it.
struct EscritorioLinux {
  std::unique_ptr<linux_::PlataformaLinux> plataforma;
  std::string motivo;  // why not, in a few words, when there is no platform
};

// What a session without X11 logs once at start, after the input service's own line, when the
// service does not answer: the keyboard features that do not act there.
inline constexpr const char* kLineaTecladoSinX11 =
    "Tramola: en Wayland, las funciones del teclado (teclas F, atajos a archivos, ventanas con las "
    "flechas, Super+2 @, Esc en los carteles, Ctrl+Alt+D y Bloq Mayús) actúan por el servicio de "
    "teclado tramola-entrada, que no contesta: una sesión Wayland no le pasa a Tramola las teclas "
    "de las otras apps";

// Whether Qt's Wayland platform plugin is installed (Debian's qt6-wayland), looked for where
// this Qt keeps its platform plugins.
bool plataformaWaylandInstalada();

// Where the settings keep the window overview's commands set by hand.
linux_::ClavesOrden clavesOrden();

// The desktop of `sesion`: the X11 display, or a Wayland session without X11. Touchpads are not
// asked for: without one that can be read, the application runs all the same and its permission
// window says what is missing.
EscritorioLinux buscarEscritorio(TipoSesion sesion = tipoSesion());

// The one platform bundle of the desktop application, which every subsystem gets: the Linux
// desktop's facilities with Qt's (the choosers, the key monitor) in place of the absent ones.
// Requires the QApplication; `toolkit` outlives the bundle.
Plataforma plataformaEscritorio(linux_::PlataformaLinux& p, qt::FacilidadesQt& toolkit);

// How the keyboard reaches the keys on `p` now, for the settings window's rows: through the input
// service or not (and then what mends it).
TecladoLinux tecladoLinux(const linux_::PlataformaLinux& p);
// Without a platform: the service does not answer.
TecladoLinux tecladoSinServicio();

// Qt's notice panels, clipboard and text measure, as far as they act in the session of `p`: on
// Wayland a client places no window of its own over the others and owns the clipboard only while
// it has the keyboard, so the desktop's notifications stand for the bubble there, and the
// adapter's clipboard where there is an adapter.
Reemplazos reemplazosAvisos(const linux_::PlataformaLinux& p, qt::AvisosQt& avisos);

// The windows' facilities on this desktop: what acts in `sesion` (with the overview and the lone
// Super's launcher of `intenciones`, and the keyboard's path of `teclado`, asked each time the
// window is drawn), the desktop's own touchpad page, the clipboard, and the combinations other
// programs hold (`ajenas`, on X11). On Wayland, what the desktop offers (`oferta`, asked each time
// the window is drawn) limits the keyboard features' rows (alcanceEnWayland). Requires the
// QApplication.
FacilidadesVistas facilidadesEscritorio(Aplicacion& app, TipoSesion sesion,
                                        linux_::TeclasAjenas* ajenas = nullptr,
                                        Intenciones* intenciones = nullptr,
                                        std::function<TecladoLinux()> teclado = {},
                                        std::function<OfertaWayland()> oferta = {});

// Runs Tramola on `p` until the user quits, or SIGINT or SIGTERM, also while a modal window is
// up: the whole application with its tray icon and windows (Qt), the engine on the posix run
// loop served by Qt's, the settings file followed, wake-ups from logind, and `tramola ajustes`
// answered. With `abrirAjustes` the settings window opens once started. Where another copy runs,
// it is asked to show its settings window, as `tramola ajustes` does, and this one ends with
// status 0; 1 when that copy did not answer (after the alert that says so).
int correrAplicacion(linux_::PlataformaLinux& p, bool abrirAjustes = false);

}  // namespace tramola
