#pragma once

#include <cstdint>

#include "platform/teclado.h"

namespace tramola {

// True for the F keys (F1 to F20) and the navigation keys (Help, Home, End, Page Up, Page Down,
// forward Delete, the arrows) on which a Mac sets Fn by itself.
bool esTeclaFuncion(std::int32_t tecla);

// The modifiers a user chooses for `tecla`: Fn does not count on keys that always carry it.
inline Modificadores modificadoresSignificativos(std::int32_t tecla) {
  return esTeclaFuncion(tecla) ? kModificadoresBase : kModificadoresConFn;
}

// Two presses of `tecla` are the same combination when these agree.
inline bool mismaCombinacion(std::int32_t tecla, Modificadores a, Modificadores b) {
  auto m = modificadoresSignificativos(tecla);
  return (a & m) == (b & m);
}

}  // namespace tramola
