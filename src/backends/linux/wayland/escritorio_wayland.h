#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pantallas.h"
#include "platform/portapapeles.h"
#include "platform/suscripcion.h"
#include "platform/ventanas.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// What a Wayland desktop may or may not let Tramola do, for the settings window's lines.
enum class FacilidadWayland : std::uint8_t {
  frente,        // which application and window have the keyboard
  ventanas,      // move, resize, minimise, fill and restore the front window
  portapapeles,  // put files on the clipboard
  vistaGeneral,  // open the desktop's window overview
};

// The window that has the keyboard, as the desktop last told it.
struct FrenteWayland {
  // The application's id as the desktop gives it: the Wayland app id (the name of its .desktop
  // file without ".desktop", where the application sets it), or GNOME's application id.
  std::string appId;
  std::int32_t pid = 0;  // 0 where the desktop does not say
  std::string titulo;
  // Tells the window apart from every other one while it lives; 0 where there is none.
  std::uint32_t numero = 0;
  // Where the desktop says so: a dialog or a window that belongs to another (transient), modal.
  bool dialogo = false;
  bool modal = false;
  bool operator==(const FrenteWayland&) const = default;
};

// One Wayland desktop's own means for what Wayland has no common protocol for: a GNOME Shell
// extension, a KWin script, wlroots' protocols and sway's IPC. Each adapter keeps the front window
// current from the desktop's own notifications, so that the key path reads it without a request.
//
// Ventanas: alFrente() answers from frente(), without a request; the other verbs act on the
// window alFrente() handed out. Pantallas: the monitors, in the compositor's layout coordinates
// (y down), each with its work area where the desktop tells it. Portapapeles: files as
// text/uri-list and x-special/gnome-copied-files. Main thread only.
class EscritorioWayland : public Ventanas, public Pantallas, public Portapapeles {
 public:
  // The desktop's name for log lines: "GNOME", "KDE Plasma", "sway".
  virtual std::string_view nombre() const = 0;
  // Serves the desktop's notifications on the run loop from now on.
  virtual void conectar(VigiaDescriptores& vigia) = 0;
  // The window with the keyboard, as the desktop's last notification said; none when no window
  // has it or the desktop does not tell.
  virtual const std::optional<FrenteWayland>& frente() const = 0;
  // Calls `f` on the main queue whenever frente() changes, until the handle is dropped.
  virtual Suscripcion alCambiarFrente(std::function<void()> f) = 0;
  // Opens the desktop's window overview; false where it cannot.
  virtual bool abrirVistaGeneral() = 0;
  // What keeps `f` from acting on this desktop now, in one line of the settings window (Spanish,
  // with the command that mends it where there is one); none when it acts.
  virtual std::optional<std::string> impedimento(FacilidadWayland f) const = 0;
};

}  // namespace tramola::linux_
