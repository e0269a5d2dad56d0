#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/textos.h"
#include "app/vistas/facilidades_vistas.h"
#include "main/sesion.h"
#include "platform/intenciones.h"

namespace tramola {

// The application's texts on a Linux desktop: the places, applications and keys of Linux where
// the macOS texts name those of a Mac. `version` is this copy's.
Textos textosLinux(const std::string& version);

// How the keyboard features reach the keys in this session, for their rows.
struct TecladoLinux {
  // The keys go through the input service (tramola-entrada): on Wayland, the only way.
  bool servicio = false;
  // On Wayland without it: what is missing and the command that mends it, in one line.
  std::string faltaServicio;
};

// What the keyboard rows say on Wayland while the input service does not answer, from what the
// group database tells (as for the lid helper): the package, the group, or the service to start.
std::string lineaSinServicio(bool grupoExiste, bool procesoEnGrupo, bool usuarioEnGrupo,
                             const std::string& usuario);

// What the rows that open the window overview say where nothing can show one.
inline constexpr const char* kLineaSinVistaGeneral =
    "Este escritorio no tiene una vista de ventanas que Tramola sepa abrir (la de GNOME o la de "
    "KDE). Para usar otra: tramola defaults write TRVistaGeneral \"ORDEN ARGUMENTOS\"";

// What the lone Super's row says where the desktop ($XDG_CURRENT_DESKTOP) answers that key itself.
inline constexpr const char* kLineaSuperGnome =
    "GNOME ya abre su vista de ventanas con la tecla Super sola: Tramola no la repite.";
inline constexpr const char* kLineaSuperKde =
    "En KDE la tecla Super sola abre el lanzador de aplicaciones, así que Tramola no la toma. "
    "Para que abra otra vista: tramola defaults write TRVistaGeneral \"ORDEN ARGUMENTOS\"";

// What acts in a Linux session, by the settings key of the feature: the features that exist
// only on a Mac are not offered at all; in a Wayland session the keyboard features, which must
// see the keys meant for other programs, act through the input service (`teclado`) and say what is
// missing without it (what the desktop itself offers them is alcanceEnWayland's); the rows that
// open the window overview (the lone Super's, three fingers up or down) say what keeps it from
// opening where `impedimento` (the desktop's answer, asked only for those rows; none: nothing keeps
// it) names something: no overview at all, GNOME's lone Super that is its own, KDE Plasma's that
// opens its launcher.
Alcance alcanceLinux(TipoSesion sesion, std::string_view clave,
                     const std::function<Impedimento(Intencion)>& impedimento = {},
                     const TecladoLinux& teclado = {});

// What a Wayland desktop lets Tramola do, facility by facility: for each one it cannot offer, the
// line that says why (its adapter's, or that there is no adapter for it); none where it acts.
struct OfertaWayland {
  std::optional<std::string> frente;        // which application and window have the keyboard
  std::optional<std::string> ventanas;      // move and resize the front window
  std::optional<std::string> portapapeles;  // put files on the clipboard
};

// What shows before the desktop's line where part of a feature cannot act.
inline constexpr const char* kPrefijoSinExcepciones = "Las apps exceptuadas no se reconocen: ";

// A keyboard feature's row on a Wayland desktop: `base` (alcanceLinux's) when it does not act
// anyway; else as far as the desktop offers what the feature needs: the window keys the front
// window and its verbs, Esc on alerts and F5 in browsers the front window, Ctrl+Alt+D the
// clipboard; the file shortcuts act without the front application, but not their exceptions.
Alcance alcanceEnWayland(Alcance base, std::string_view clave, const OfertaWayland& oferta);

// The desktop's own touchpad settings: the program (looked up in $PATH) and its arguments, for
// the desktops of XDG_CURRENT_DESKTOP (a list separated by ':') that have such a page; none
// otherwise.
std::optional<std::vector<std::string>> ordenAjustesTouchpad(std::string_view escritorios);

// What the lid helper needs on this machine, as far as the application can see it.
struct LecturaAyudante {
  bool responde = false;        // the helper's socket answers
  bool grupoExiste = false;     // the package made the group "tramola"
  bool procesoEnGrupo = false;  // this session holds the group (or is root)
  bool usuarioEnGrupo = false;  // the group database lists the user
  std::string usuario;
};
LecturaAyudante leerAyudante();
// What the lid section says is missing, with the exact command; none when nothing is.
std::optional<Indicacion> indicacionAyudante(const LecturaAyudante& l);
// The same in one line, for the log ("el paquete instaló el ayudante, pero …: sudo systemctl …").
std::optional<std::string> lineaAyudante(const LecturaAyudante& l);

}  // namespace tramola
