#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tramola::linux_ {

// The platform's keyboard and mouse in the kernel's input codes (linux/input-event-codes.h), all in
// this one file: the KEY_ code of each virtual key code and media key type, the BTN_ code of each
// mouse button, and the key (with or without Shift) that types each printable ASCII character on a
// US layout, the layout the kernel's codes are named after.

// One key: its virtual key code and the kernel's code for the key in that place.
struct TeclaEvdev {
  std::int64_t codigo;
  std::uint16_t evdev;
};
// Every key that has a kernel code, one row a key; no code and no kernel code twice.
std::span<const TeclaEvdev> tablaTeclasEvdev();

// The kernel code of a virtual key code; 0 (KEY_RESERVED) when it has none (fn, the codes of no
// key).
std::uint16_t evdevDeTecla(std::int64_t codigo);

// The kernel code of each media key type (KEY_PLAYPAUSE for play / pause …); 0 for a type without
// one.
std::uint16_t evdevMultimedia(std::uint32_t tipo);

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

// The left-hand modifier keys that the modifier flags stand for, in the order they go down
// (Control, Option, Shift, Command); fn has no key.
struct ModificadorEvdev {
  std::uint64_t bandera;
  std::uint16_t evdev;
};
std::span<const ModificadorEvdev> tablaModificadoresEvdev();

}  // namespace tramola::linux_
