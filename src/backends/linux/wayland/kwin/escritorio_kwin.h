#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "backends/linux/wayland/escritorio_wayland.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Where the KWin adapter finds what it needs; each empty field takes the usual place.
struct OpcionesKwin {
  // The session bus, instead of $DBUS_SESSION_BUS_ADDRESS's.
  std::optional<std::string> direccionSesion;
  // The folder where the script's copy is written (0600, for KWin to read): $XDG_RUNTIME_DIR.
  std::string carpetaScript;
  // The installed script that the copy is made from: plantillaKwinInstalada().
  std::string plantilla;
  // How long each call to KWin, and each request to the script, waits: KWin answers in a few
  // milliseconds when it answers at all.
  std::chrono::milliseconds plazo{500};
  // How long the script's call for requests is held when there is none: under D-Bus' 25 s, after
  // which KWin would drop the call and the script would ask no more.
  std::chrono::milliseconds esperaPedido{20000};
};

// The installed script: under the prefix the program runs from, else as the package puts it.
std::string plantillaKwinInstalada();

// KDE Plasma on Wayland, through a script that Tramola loads into KWin over D-Bus
// (packaging/kwin/tramola.js): the script reports every activation to an object Tramola exports
// on the session bus, which answers KWin alone, and carries out the window requests Tramola hands
// back to its calls. The clipboard goes to `portapapeles` (the compositor's data-control
// protocol); none: the clipboard says why it cannot. The script is unloaded with the object.
//
// None when KWin does not answer on the session bus, or the script cannot be loaded or does not
// report within a second or two, with the reason (Spanish, one line) in `motivo`.
std::unique_ptr<EscritorioWayland> crearEscritorioKwin(const OpcionesKwin& opciones,
                                                       Portapapeles* portapapeles,
                                                       RegistroSistema& registro,
                                                       std::string& motivo);

}  // namespace tramola::linux_
