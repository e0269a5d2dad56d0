#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/teclado.h"

namespace tramola::linux_ {

// The mouse, typed characters and modifiers in the kernel's input codes
// (linux/input-event-codes.h), all in this one file: the BTN_ code of each mouse button, the key
// (with or without Shift) that types each printable ASCII character on a US layout, the layout the
// kernel's codes are named after, and the key of each modifier. Keys need nothing: they are the
// kernel's codes already.

// Mouse buttons from the platform's numbering (0 left, 1 right, 2 centre, 3 and on the others) to
// the kernel's BTN_ codes; 0 when the kernel has none.
std::uint16_t evdevDeBoton(std::int64_t boton);

// The key that types a character on a US layout, and whether Shift goes with it. None for a
// character outside printable ASCII, which no key of that layout types.
struct TeclaDeCaracter {
  std::uint16_t evdev;
  bool mayusculas;
};
std::optional<TeclaDeCaracter> teclaDeCaracter(char16_t caracter);

// The left-hand keys of the modifiers, in the order they go down (Control, Alt, Shift, Super); Fn
// has no key.
struct ModificadorEvdev {
  Modificadores modificador;
  std::uint16_t evdev;
};
std::span<const ModificadorEvdev> tablaModificadoresEvdev();

}  // namespace tramola::linux_
