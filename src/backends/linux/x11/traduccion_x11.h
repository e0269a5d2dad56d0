#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/suscripcion.h"

namespace tramola::linux_ {

class ConexionX11;

// The platform's keyboard and mouse in X11's terms, all in this one file: the keysym of each
// virtual key code and media key type, the X button of each mouse button, and (over the running
// server's keymap, in TraduccionX11) the X keycodes and the modifier bits of X's key state.

// One key: its virtual key code and the keysym of the key without modifiers on a US layout.
struct TeclaX11 {
  std::int64_t codigo;
  unsigned long keysym;
};
// Every key that has a keysym, one row a key; no code and no keysym twice.
std::span<const TeclaX11> tablaTeclasX11();

// The keysym of a virtual key code; 0 when it has none (fn, the codes of no key).
unsigned long keysymDeTecla(std::int64_t codigo);
// The virtual key code of a keysym of the table; none for any other.
std::optional<std::int64_t> teclaDeKeysym(unsigned long keysym);

// The X keysym desktops bind to each media key type (XF86AudioPlay for play / pause …); 0 for a
// type without one.
unsigned long keysymMultimedia(std::uint32_t tipo);
// The media key type of a keysym; none when it is no media key.
std::optional<std::uint32_t> multimediaDeKeysym(unsigned long keysym);

// Mouse buttons from the platform's numbering (0 left, 1 right, 2 centre, 3 and on the others)
// to X's (1 left, 2 centre, 3 right, 4 to 7 the wheel, 8 and on the others); 0 when X has none.
unsigned botonX(std::int64_t boton);

// The platform's keys and modifiers on the keymap of the running server: which X keycode each
// virtual key code is, which virtual key code each X keycode is, and the bits of X's key state
// that the modifier flags stand for (⌘ is Super, ⌥ is Alt, wherever the keymap puts them; fn has
// none). Read again whenever the keymap changes, as the connection reports it. Main thread.
class TraduccionX11 {
 public:
  explicit TraduccionX11(ConexionX11& conexion);
  TraduccionX11(const TraduccionX11&) = delete;
  TraduccionX11& operator=(const TraduccionX11&) = delete;

  // The X keycode of a virtual key code; 0 when this keymap does not have the key.
  unsigned codigoX(std::int64_t codigo) const;
  // The virtual key code of an X keycode; none for a key the platform does not name.
  std::optional<std::int64_t> codigoDeX(unsigned codigoX) const;

  // The modifier bits of X's key state for the modifier flags, and back; other flags and bits are
  // left out.
  unsigned estadoX(std::uint64_t banderas) const;
  std::uint64_t banderasDeX(unsigned estadoX) const;
  // Caps Lock, Num Lock and Scroll Lock: the state bits that a key grab must not depend on.
  unsigned bloqueos() const { return bloqueos_; }

 private:
  void leer();

  ConexionX11& conexion_;
  std::vector<unsigned> codigosX_;        // by row of the table
  std::vector<std::int64_t> codigosDeX_;  // by X keycode; -1: none
  unsigned alt_ = 0, super_ = 0, bloqueos_ = 0;
  Suscripcion mapeo_, xkb_;
};

}  // namespace tramola::linux_
