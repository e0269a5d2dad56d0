#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometria.h"
#include "platform/manija.h"

namespace tramola {

// Windows and screens share one coordinate space: global, y down, with the origin at the top
// left of the desktop's layout (the root window's on X11, the primary screen's on the simulated
// desktop); a screen may lie at negative coordinates. A window's frame is its outer rectangle,
// decorations included.

// A window as the window facility hands it out: a counted handle (copying retains, destruction
// releases) on an object that only the backend that made it reads. Empty: no window.
using Ventana = Manija<struct EtiquetaVentana>;

// The window that has the keyboard focus.
struct VentanaAlFrente {
  Ventana ventana;       // empty when no window has the keyboard
  std::int32_t pid = 0;  // its process; 0 when it names none
  // What tells the window apart from every other one while it lives (the X window id, the window
  // server's number): fill and restore remember a frame by it. 0 when there is none; a backend
  // whose ids are wider folds them into 32 bits.
  std::uint32_t numero = 0;
  // What the window manager says of its kind, where it says it: a dialog, a modal window. Esc
  // takes it for an alert even where its application's tree does not say so.
  bool dialogo = false;
  bool modal = false;
};

// The desktop's windows, in verbs. Every call reaches the window manager (a request on the X
// connection, a message to the compositor) and may wait for its answer; a backend that asks
// another process bounds each call itself. A window that is gone gives none or false, never an
// error left to the log. Main thread only.
class Ventanas {
 public:
  virtual ~Ventanas() = default;

  // The window with the keyboard focus, with its process and number.
  virtual VentanaAlFrente alFrente() = 0;
  // Its title, as the window manager shows it; it joins the window to its application's
  // accessibility tree where the application has several windows.
  virtual std::optional<std::string> titulo(const Ventana& v) = 0;
  // Its frame.
  virtual std::optional<Rect> marco(const Ventana& v) = 0;
  // Moves and resizes the frame to `marco` (a maximised or full-screen window leaves that state
  // first, as a window moved by hand does); whether the window manager was asked. The window
  // manager may place it differently (a minimum size, a screen edge).
  virtual bool fijarMarco(const Ventana& v, const Rect& marco) = 0;
  // Minimises it; whether the window manager was asked.
  virtual bool minimizar(const Ventana& v) = 0;
  // Puts it in full screen, or takes it out; whether the window manager was asked.
  virtual bool fijarPantallaCompleta(const Ventana& v, bool si) = 0;
};

}  // namespace tramola
