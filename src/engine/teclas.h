#pragma once

#include <cstdint>

namespace tramola {

// Modifier flags, the platform's event-flag layout.
inline constexpr std::uint64_t kMayusculas = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOpcion = 0x80000;
inline constexpr std::uint64_t kComando = 0x100000;
inline constexpr std::uint64_t kFuncion = 0x800000;
inline constexpr std::uint64_t kMascaraModificadores = 0x1E0000;  // Shift, Control, Option, Command
inline constexpr std::uint64_t kMascaraModificadoresFn = 0x9E0000;  // the same plus fn

// Virtual key codes named by the engine.
namespace tecla {
inline constexpr std::int64_t kD = 2;
inline constexpr std::int64_t kDos = 19;
inline constexpr std::int64_t kRetorno = 36;
inline constexpr std::int64_t kBorrar = 51;
inline constexpr std::int64_t kEscape = 53;
inline constexpr std::int64_t kComandoDerecho = 54;
inline constexpr std::int64_t kComandoIzquierdo = 55;
inline constexpr std::int64_t kIntro = 76;
inline constexpr std::int64_t kF5 = 96;
}  // namespace tecla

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
