#pragma once

#include <cstdint>

#include "platform/teclado.h"

namespace tramola {

// True for the F keys and navigation keys on which the platform sets the fn flag by itself.
bool esTeclaFuncion(std::int64_t codigo);

// The modifiers a user chooses for `codigo`: fn does not count on keys that always carry it.
inline std::uint64_t modificadoresSignificativos(std::int64_t codigo) {
  return esTeclaFuncion(codigo) ? kMascaraModificadores : kMascaraModificadoresFn;
}

// Two presses of `codigo` are the same combination when these agree.
inline bool mismaCombinacion(std::int64_t codigo, std::uint64_t banderasA,
                             std::uint64_t banderasB) {
  auto m = modificadoresSignificativos(codigo);
  return (banderasA & m) == (banderasB & m);
}

}  // namespace tramola
