#pragma once

#include <cstdint>

// The keyboard's numbers as they travel in events and in stored settings: modifier flags, virtual
// key codes, media key types and the layout of an auxiliary key event. Every backend translates
// its own keyboard to and from these; nothing here decides anything.

namespace tramola {

// The modifiers a key press is made with, as the engine's rules read them: Shift, Control, Alt
// and Super, and Fn, which no Linux keyboard tells (its key never leaves the keyboard) but a
// Mac's does, and the rules of its F-key row and of stored combinations read it.
using Modificadores = std::uint32_t;
inline constexpr Modificadores kMayus = 1;
inline constexpr Modificadores kCtrl = 2;
inline constexpr Modificadores kAlt = 4;
inline constexpr Modificadores kSuper = 8;
inline constexpr Modificadores kFn = 16;
inline constexpr Modificadores kModificadoresBase = kMayus | kCtrl | kAlt | kSuper;
inline constexpr Modificadores kModificadoresConFn = kModificadoresBase | kFn;

// KEY_DO_NOT_DISTURB, newer than the kernel headers of some systems this builds on.
inline constexpr std::int32_t kTeclaNoMolestar = 0x24f;

// Modifier flags, the platform's event-flag layout (also the "mods" of stored file shortcuts).
inline constexpr std::uint64_t kMayusculas = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOpcion = 0x80000;
inline constexpr std::uint64_t kComando = 0x100000;
inline constexpr std::uint64_t kFuncion = 0x800000;
inline constexpr std::uint64_t kMascaraModificadores = 0x1E0000;  // Shift, Control, Option, Command
inline constexpr std::uint64_t kMascaraModificadoresFn = 0x9E0000;  // the same plus fn

// Written in the source-user-data field of every keyboard and system-defined event Tramola
// synthesises, so that whoever reads input can tell them from the user's. "Tramola" in ASCII.
inline constexpr std::int64_t kMarcaPropia = 0x5472616D6F6C61;

// Virtual key codes: where a key sits on the keyboard, whatever the layout prints on it.
namespace tecla {
inline constexpr std::int64_t kA = 0;
inline constexpr std::int64_t kS = 1;
inline constexpr std::int64_t kD = 2;
inline constexpr std::int64_t kF = 3;
inline constexpr std::int64_t kH = 4;
inline constexpr std::int64_t kG = 5;
inline constexpr std::int64_t kZ = 6;
inline constexpr std::int64_t kX = 7;
inline constexpr std::int64_t kC = 8;
inline constexpr std::int64_t kV = 9;
inline constexpr std::int64_t kB = 11;
inline constexpr std::int64_t kQ = 12;
inline constexpr std::int64_t kW = 13;
inline constexpr std::int64_t kE = 14;
inline constexpr std::int64_t kR = 15;
inline constexpr std::int64_t kY = 16;
inline constexpr std::int64_t kT = 17;
inline constexpr std::int64_t kUno = 18;
inline constexpr std::int64_t kDos = 19;
inline constexpr std::int64_t kTres = 20;
inline constexpr std::int64_t kCuatro = 21;
inline constexpr std::int64_t kSeis = 22;
inline constexpr std::int64_t kCinco = 23;
inline constexpr std::int64_t kIgual = 24;
inline constexpr std::int64_t kNueve = 25;
inline constexpr std::int64_t kSiete = 26;
inline constexpr std::int64_t kMenos = 27;
inline constexpr std::int64_t kOcho = 28;
inline constexpr std::int64_t kCero = 29;
inline constexpr std::int64_t kCierraCorchete = 30;
inline constexpr std::int64_t kO = 31;
inline constexpr std::int64_t kU = 32;
inline constexpr std::int64_t kAbreCorchete = 33;
inline constexpr std::int64_t kI = 34;
inline constexpr std::int64_t kP = 35;
inline constexpr std::int64_t kRetorno = 36;
inline constexpr std::int64_t kL = 37;
inline constexpr std::int64_t kJ = 38;
inline constexpr std::int64_t kApostrofo = 39;
inline constexpr std::int64_t kK = 40;
inline constexpr std::int64_t kPuntoYComa = 41;
inline constexpr std::int64_t kBarraInvertida = 42;
inline constexpr std::int64_t kComa = 43;
inline constexpr std::int64_t kBarra = 44;
inline constexpr std::int64_t kN = 45;
inline constexpr std::int64_t kM = 46;
inline constexpr std::int64_t kPunto = 47;
inline constexpr std::int64_t kTabulador = 48;
inline constexpr std::int64_t kEspacio = 49;
inline constexpr std::int64_t kAcentoGrave = 50;
inline constexpr std::int64_t kBorrar = 51;  // backspace
inline constexpr std::int64_t kEscape = 53;
inline constexpr std::int64_t kComandoDerecho = 54;
inline constexpr std::int64_t kComandoIzquierdo = 55;
inline constexpr std::int64_t kMayusculasIzquierda = 56;
inline constexpr std::int64_t kBloqMayus = 57;
inline constexpr std::int64_t kOpcionIzquierda = 58;
inline constexpr std::int64_t kControlIzquierdo = 59;
inline constexpr std::int64_t kMayusculasDerecha = 60;
inline constexpr std::int64_t kOpcionDerecha = 61;
inline constexpr std::int64_t kControlDerecho = 62;
inline constexpr std::int64_t kFn = 63;
inline constexpr std::int64_t kF17 = 64;
inline constexpr std::int64_t kIntro = 76;  // Enter on the numeric keypad
inline constexpr std::int64_t kF18 = 79;
inline constexpr std::int64_t kF19 = 80;
inline constexpr std::int64_t kF20 = 90;
inline constexpr std::int64_t kF5 = 96;
inline constexpr std::int64_t kF6 = 97;
inline constexpr std::int64_t kF7 = 98;
inline constexpr std::int64_t kF3 = 99;
inline constexpr std::int64_t kF8 = 100;
inline constexpr std::int64_t kF9 = 101;
inline constexpr std::int64_t kF11 = 103;
inline constexpr std::int64_t kF13 = 105;
inline constexpr std::int64_t kF16 = 106;
inline constexpr std::int64_t kF14 = 107;
inline constexpr std::int64_t kF10 = 109;
inline constexpr std::int64_t kF12 = 111;
inline constexpr std::int64_t kF15 = 113;
inline constexpr std::int64_t kAyuda = 114;
inline constexpr std::int64_t kInicio = 115;
inline constexpr std::int64_t kRePag = 116;
inline constexpr std::int64_t kSuprimir = 117;  // forward delete
inline constexpr std::int64_t kF4 = 118;
inline constexpr std::int64_t kFin = 119;
inline constexpr std::int64_t kF2 = 120;
inline constexpr std::int64_t kAvPag = 121;
inline constexpr std::int64_t kF1 = 122;
inline constexpr std::int64_t kFlechaIzquierda = 123;
inline constexpr std::int64_t kFlechaDerecha = 124;
inline constexpr std::int64_t kFlechaAbajo = 125;
inline constexpr std::int64_t kFlechaArriba = 126;
// Codes that some keyboards send for top-row keys instead of F3 to F6.
inline constexpr std::int64_t kCodigoTerceraEspecial = 160;    // the window overview
inline constexpr std::int64_t kCodigoCuartaAlternativo = 131;  // means the same as 177
inline constexpr std::int64_t kCodigoCuartaEspecial = 177;     // search
inline constexpr std::int64_t kCodigoQuintaEspecial = 176;     // dictation
inline constexpr std::int64_t kCodigoSextaEspecial = 178;      // do not disturb
}  // namespace tecla

// Media key types, sent as auxiliary key events.
namespace tecla_multimedia {
inline constexpr std::uint32_t kSubirVolumen = 0;
inline constexpr std::uint32_t kBajarVolumen = 1;
inline constexpr std::uint32_t kSubirBrillo = 2;
inline constexpr std::uint32_t kBajarBrillo = 3;
inline constexpr std::uint32_t kSilencio = 7;
inline constexpr std::uint32_t kExpulsar = 14;
inline constexpr std::uint32_t kReproducirPausar = 16;
inline constexpr std::uint32_t kSiguiente = 17;
inline constexpr std::uint32_t kAnterior = 18;
inline constexpr std::uint32_t kAdelantar = 19;
inline constexpr std::uint32_t kRetroceder = 20;
inline constexpr std::uint32_t kSubirLuzTeclado = 21;
inline constexpr std::uint32_t kBajarLuzTeclado = 22;
inline constexpr std::uint32_t kLuzTeclado = 23;  // on / off
}  // namespace tecla_multimedia

// An auxiliary key event is a system-defined event of this subtype whose data1 holds the key type
// in bits 16 to 31, its state in bits 8 to 15 and the repeat flag in bit 0; its flags carry the
// state too.
inline constexpr std::int16_t kSubtipoTeclasAuxiliares = 8;
inline constexpr std::uint64_t kEstadoPresionada = 0xA00;
inline constexpr std::uint64_t kEstadoSoltada = 0xB00;

inline constexpr std::uint32_t tipoTeclaAuxiliar(std::int64_t data1) {
  return static_cast<std::uint32_t>((data1 >> 16) & 0xFFFF);
}
inline constexpr std::uint64_t estadoTeclaAuxiliar(std::int64_t data1) {
  return static_cast<std::uint64_t>(data1 & 0xFF00);
}
inline constexpr bool repeticionTeclaAuxiliar(std::int64_t data1) {
  return (data1 & 1) != 0;
}

}  // namespace tramola
