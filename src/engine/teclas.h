#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The modifier symbols of a combination's label, in their fixed order.
struct SimboloModificador {
  std::uint64_t bandera;
  std::string_view texto;
};
inline constexpr SimboloModificador kSimbolosModificadores[] = {
    {kFuncion, "fn"}, {kControl, "⌃"}, {kOpcion, "⌥"}, {kMayusculas, "⇧"}, {kComando, "⌘"}};

// The name of a key in a combination's label: the fixed name of a key without a printable
// character, else its characters trimmed and in upper case, else the letter or digit the code
// has on the usual layout, else "Tecla " and the code.
std::string nombreTecla(std::int64_t codigo, std::string_view caracteres);
// The modifier symbols in their fixed order ("fn", "⌃", "⌥", "⇧", "⌘"), then the key's name.
std::string etiquetaCombinacion(std::uint64_t banderas, std::string_view nombre);

}  // namespace tramola
