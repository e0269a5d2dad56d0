#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/teclado.h"

// The Mac's keyboard numbers, which scenario files, transcripts and stored settings are written
// in: virtual key codes, the flags of a key event, and the media keys that travel as
// system-defined events; and their translation to and from the program's own key record (the
// kernel's key codes and `Modificadores`). Only the edges that keep that form use it: the
// simulated desktop's reader and transcript writer, and the settings schema. No desktop backend
// does.
namespace tramola::mac {

// Event flags.
inline constexpr std::uint64_t kMayusculas = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kOpcion = 0x80000;
inline constexpr std::uint64_t kComando = 0x100000;
inline constexpr std::uint64_t kFuncion = 0x800000;
inline constexpr std::uint64_t kMascaraModificadores = 0x1E0000;    // Shift, Control, Option, ⌘
inline constexpr std::uint64_t kMascaraModificadoresFn = 0x9E0000;  // the same plus fn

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
inline constexpr std::int64_t kSeccion = 10;  // § beside the left Shift of ISO keyboards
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
inline constexpr std::int64_t kNumericoPunto = 65;
inline constexpr std::int64_t kNumericoPor = 67;
inline constexpr std::int64_t kNumericoMas = 69;
inline constexpr std::int64_t kNumericoBorrar = 71;  // Clear, where PC keyboards have Num Lock
inline constexpr std::int64_t kNumericoDividido = 75;
inline constexpr std::int64_t kIntro = 76;  // Enter on the numeric keypad
inline constexpr std::int64_t kNumericoMenos = 78;
inline constexpr std::int64_t kF18 = 79;
inline constexpr std::int64_t kF19 = 80;
inline constexpr std::int64_t kNumericoIgual = 81;
inline constexpr std::int64_t kNumerico0 = 82;
inline constexpr std::int64_t kNumerico1 = 83;
inline constexpr std::int64_t kNumerico2 = 84;
inline constexpr std::int64_t kNumerico3 = 85;
inline constexpr std::int64_t kNumerico4 = 86;
inline constexpr std::int64_t kNumerico5 = 87;
inline constexpr std::int64_t kNumerico6 = 88;
inline constexpr std::int64_t kNumerico7 = 89;
inline constexpr std::int64_t kF20 = 90;
inline constexpr std::int64_t kNumerico8 = 91;
inline constexpr std::int64_t kNumerico9 = 92;
inline constexpr std::int64_t kYen = 93;
inline constexpr std::int64_t kGuionBajo = 94;  // JIS
inline constexpr std::int64_t kNumericoComa = 95;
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
inline constexpr std::int64_t kMenu = 110;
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
inline constexpr std::int64_t kCodigoCuartaAlternativo = 131;  // the launcher, read as 177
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

// An auxiliary key event is a system-defined event (type 14) of this subtype whose data1 holds
// the key type in bits 16 to 31, its state in bits 8 to 15 and the repeat flag in bit 0, whose
// data2 is -1, and whose flags carry the state too.
inline constexpr std::uint32_t kTipoDefinidoPorSistema = 14;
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
inline constexpr std::int64_t data1TeclaAuxiliar(std::uint32_t tipo, bool presionada,
                                                 bool repeticion) {
  return (static_cast<std::int64_t>(tipo) << 16) |
         static_cast<std::int64_t>(presionada ? kEstadoPresionada : kEstadoSoltada) |
         (repeticion ? 1 : 0);
}

// One key of both keyboards: its virtual key code and the kernel's code for it.
struct TeclaMac {
  std::int64_t mac;
  std::int32_t tecla;
};
// Every virtual key code that names a key the kernel has, one row a key; no code of either side
// twice. The Mac's volume and mute key codes are left out: those keys reach programs as media
// keys (tecla_multimedia), which the kernel's codes name already.
std::span<const TeclaMac> tablaTeclasMac();

// One media key type and the kernel's code for it.
struct MultimediaMac {
  std::uint32_t tipo;
  std::int32_t tecla;
};
std::span<const MultimediaMac> tablaMultimediaMac();

// A virtual key code in the program's key codes, and back: every code is kept, so that what a
// scenario or a settings file names comes back as it was written. A Mac key the kernel has no
// code for becomes a code past the kernel's (kBaseSoloMac + its code); a kernel key with no
// virtual key code becomes a virtual key code past the Mac's 16 bits (kBaseSoloLinux + its
// code). Codes outside both become -1, which is no key.
inline constexpr std::int32_t kBaseSoloMac = 0x1000;
inline constexpr std::int64_t kBaseSoloLinux = 0x10000;
std::int32_t teclaDeMac(std::int64_t codigo);
std::int64_t macDeTecla(std::int32_t tecla);

// A media key type in the program's key codes, and back. A type with no kernel key becomes a code
// past those of teclaDeMac (kBaseMultimediaSoloMac + its type), so it is kept as well.
inline constexpr std::int32_t kBaseMultimediaSoloMac = 0x11000;
std::int32_t teclaDeMultimedia(std::uint32_t tipo);
// The type of a key that the Mac sends as a media key; none for any other key.
std::optional<std::uint32_t> multimediaDeTecla(std::int32_t tecla);

// Event flags as modifiers, and back; the other flags (Caps Lock, the numeric keypad's …) have no
// modifier and are left out.
Modificadores modificadoresDeBanderas(std::uint64_t banderas);
std::uint64_t banderasDeModificadores(Modificadores modificadores);

}  // namespace tramola::mac
