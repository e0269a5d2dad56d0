#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/suscripcion.h"
#include "platform/teclado.h"

namespace tramola::linux_ {

class ConexionX11;

// The program's keys, modifiers and mouse buttons in X11's terms, all in this one file. On a
// server whose keymap follows evdev (every Xorg with evdev or libinput, Xvfb, Xwayland) an X
// keycode is the kernel's key code + 8; what a key means is still its keysym, so that a key the
// layout moves (a Dvorak D, a Caps Lock made Escape) is the key it types. Over the running
// server's keymap (TraduccionX11): the X keycode of each key code and back, and the bits of X's
// key state that the modifiers stand for.

// One key: the kernel's code and the keysym of that key without modifiers on a US layout.
struct TeclaX11 {
  std::int32_t tecla;
  unsigned long keysym;
};
// Every key whose meaning Tramola reads by its keysym, one row a key; no code and no keysym twice.
// Keys not here are their X keycode less 8.
std::span<const TeclaX11> tablaTeclasX11();

// The keysym of a key code; 0 when it has no row (Fn, a key of no keysym Tramola reads).
unsigned long keysymDeTecla(std::int32_t tecla);
// The key code of a keysym of the table; none for any other.
std::optional<std::int32_t> teclaDeKeysym(unsigned long keysym);

// Mouse buttons from the platform's numbering (0 left, 1 right, 2 centre, 3 and on the others)
// to X's (1 left, 2 centre, 3 right, 4 to 7 the wheel, 8 and on the others); 0 when X has none.
unsigned botonX(std::int64_t boton);

// An X event's time (the server's milliseconds, which an X server on Linux counts on
// CLOCK_MONOTONIC) on the monotonic clock in seconds, given that clock's reading now: the
// server's count wraps every 49 days, so the event is placed the least time before now that its
// count allows. A time that would place it more than a minute ago (a server on another machine,
// with a clock of its own) is not believed: the event is now.
double tiempoDeX(unsigned long tiempoX, double ahora);

// The program's keys and modifiers on the keymap of the running server: which X keycode each
// key code is, which key code each X keycode is, and the bits of X's key state that the modifiers
// stand for (Super and Alt wherever the keymap puts Super_L/Super_R and Alt_L/Alt_R; Fn has
// none). Read again whenever the keymap changes, as the connection reports it. Main thread.
class TraduccionX11 {
 public:
  explicit TraduccionX11(ConexionX11& conexion);
  TraduccionX11(const TraduccionX11&) = delete;
  TraduccionX11& operator=(const TraduccionX11&) = delete;

  // The X keycode of a key code; 0 when this keymap does not have the key.
  unsigned codigoX(std::int32_t tecla) const;
  // The key code of an X keycode; none for a keycode that is not one.
  std::optional<std::int32_t> teclaDeX(unsigned codigoX) const;

  // The modifier bits of X's key state for the modifiers, and back; other bits are left out.
  unsigned estadoX(Modificadores modificadores) const;
  Modificadores modificadoresDeX(unsigned estadoX) const;
  // Caps Lock, Num Lock and Scroll Lock: the state bits that a key grab must not depend on.
  unsigned bloqueos() const { return bloqueos_; }

 private:
  void leer();

  ConexionX11& conexion_;
  std::vector<unsigned> codigosX_;       // by row of the table
  std::vector<std::int32_t> teclasDeX_;  // by X keycode; -1: none
  unsigned alt_ = 0, super_ = 0, bloqueos_ = 0;
  Suscripcion mapeo_, xkb_;
};

}  // namespace tramola::linux_
