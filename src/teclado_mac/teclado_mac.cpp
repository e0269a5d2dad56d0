#include "teclado_mac/teclado_mac.h"

#include <linux/input-event-codes.h>

namespace tramola::mac {
namespace {

using namespace tecla;

constexpr TeclaMac kTeclas[] = {
    {kA, KEY_A},
    {kS, KEY_S},
    {kD, KEY_D},
    {kF, KEY_F},
    {kH, KEY_H},
    {kG, KEY_G},
    {kZ, KEY_Z},
    {kX, KEY_X},
    {kC, KEY_C},
    {kV, KEY_V},
    {kSeccion, KEY_102ND},
    {kB, KEY_B},
    {kQ, KEY_Q},
    {kW, KEY_W},
    {kE, KEY_E},
    {kR, KEY_R},
    {kY, KEY_Y},
    {kT, KEY_T},
    {kUno, KEY_1},
    {kDos, KEY_2},
    {kTres, KEY_3},
    {kCuatro, KEY_4},
    {kSeis, KEY_6},
    {kCinco, KEY_5},
    {kIgual, KEY_EQUAL},
    {kNueve, KEY_9},
    {kSiete, KEY_7},
    {kMenos, KEY_MINUS},
    {kOcho, KEY_8},
    {kCero, KEY_0},
    {kCierraCorchete, KEY_RIGHTBRACE},
    {kO, KEY_O},
    {kU, KEY_U},
    {kAbreCorchete, KEY_LEFTBRACE},
    {kI, KEY_I},
    {kP, KEY_P},
    {kRetorno, KEY_ENTER},
    {kL, KEY_L},
    {kJ, KEY_J},
    {kApostrofo, KEY_APOSTROPHE},
    {kK, KEY_K},
    {kPuntoYComa, KEY_SEMICOLON},
    {kBarraInvertida, KEY_BACKSLASH},
    {kComa, KEY_COMMA},
    {kBarra, KEY_SLASH},
    {kN, KEY_N},
    {kM, KEY_M},
    {kPunto, KEY_DOT},
    {kTabulador, KEY_TAB},
    {kEspacio, KEY_SPACE},
    {kAcentoGrave, KEY_GRAVE},
    {kBorrar, KEY_BACKSPACE},
    {kEscape, KEY_ESC},
    {kComandoDerecho, KEY_RIGHTMETA},
    {kComandoIzquierdo, KEY_LEFTMETA},
    {kMayusculasIzquierda, KEY_LEFTSHIFT},
    {kBloqMayus, KEY_CAPSLOCK},
    {kOpcionIzquierda, KEY_LEFTALT},
    {kControlIzquierdo, KEY_LEFTCTRL},
    {kMayusculasDerecha, KEY_RIGHTSHIFT},
    {kOpcionDerecha, KEY_RIGHTALT},
    {kControlDerecho, KEY_RIGHTCTRL},
    {kFn, KEY_FN},
    {kF17, KEY_F17},
    {kNumericoPunto, KEY_KPDOT},
    {kNumericoPor, KEY_KPASTERISK},
    {kNumericoMas, KEY_KPPLUS},
    {kNumericoBorrar, KEY_NUMLOCK},
    {kNumericoDividido, KEY_KPSLASH},
    {kIntro, KEY_KPENTER},
    {kNumericoMenos, KEY_KPMINUS},
    {kF18, KEY_F18},
    {kF19, KEY_F19},
    {kNumericoIgual, KEY_KPEQUAL},
    {kNumerico0, KEY_KP0},
    {kNumerico1, KEY_KP1},
    {kNumerico2, KEY_KP2},
    {kNumerico3, KEY_KP3},
    {kNumerico4, KEY_KP4},
    {kNumerico5, KEY_KP5},
    {kNumerico6, KEY_KP6},
    {kNumerico7, KEY_KP7},
    {kF20, KEY_F20},
    {kNumerico8, KEY_KP8},
    {kNumerico9, KEY_KP9},
    {kYen, KEY_YEN},
    {kGuionBajo, KEY_RO},
    {kNumericoComa, KEY_KPJPCOMMA},
    {kF5, KEY_F5},
    {kF6, KEY_F6},
    {kF7, KEY_F7},
    {kF3, KEY_F3},
    {kF8, KEY_F8},
    {kF9, KEY_F9},
    {kF11, KEY_F11},
    {kF13, KEY_F13},
    {kF16, KEY_F16},
    {kF14, KEY_F14},
    {kF10, KEY_F10},
    {kMenu, KEY_COMPOSE},
    {kF12, KEY_F12},
    {kF15, KEY_F15},
    {kAyuda, KEY_HELP},
    {kInicio, KEY_HOME},
    {kRePag, KEY_PAGEUP},
    {kSuprimir, KEY_DELETE},
    {kF4, KEY_F4},
    {kFin, KEY_END},
    {kF2, KEY_F2},
    {kAvPag, KEY_PAGEDOWN},
    {kF1, KEY_F1},
    {kFlechaIzquierda, KEY_LEFT},
    {kFlechaDerecha, KEY_RIGHT},
    {kFlechaAbajo, KEY_DOWN},
    {kFlechaArriba, KEY_UP},
    // The top-row keys of keyboards that send their own codes, as the kernel names them.
    {kCodigoTerceraEspecial, KEY_SCALE},
    {kCodigoCuartaAlternativo, KEY_ALL_APPLICATIONS},
    {kCodigoCuartaEspecial, KEY_SEARCH},
    {kCodigoQuintaEspecial, KEY_DICTATE},
    {kCodigoSextaEspecial, kTeclaNoMolestar},
};

namespace tm = tecla_multimedia;

constexpr MultimediaMac kMultimedia[] = {
    {tm::kSubirVolumen, KEY_VOLUMEUP},
    {tm::kBajarVolumen, KEY_VOLUMEDOWN},
    {tm::kSubirBrillo, KEY_BRIGHTNESSUP},
    {tm::kBajarBrillo, KEY_BRIGHTNESSDOWN},
    {tm::kSilencio, KEY_MUTE},
    {tm::kExpulsar, KEY_EJECTCD},
    {tm::kReproducirPausar, KEY_PLAYPAUSE},
    {tm::kSiguiente, KEY_NEXTSONG},
    {tm::kAnterior, KEY_PREVIOUSSONG},
    {tm::kAdelantar, KEY_FASTFORWARD},
    {tm::kRetroceder, KEY_REWIND},
    {tm::kSubirLuzTeclado, KEY_KBDILLUMUP},
    {tm::kBajarLuzTeclado, KEY_KBDILLUMDOWN},
    {tm::kLuzTeclado, KEY_KBDILLUMTOGGLE},
};

// The largest code of each side that the other side's codes are kept in.
constexpr std::int64_t kUltimoMac = 0xFFFF;
constexpr std::int32_t kUltimaTeclaLinux = 0xFFF;
constexpr std::uint32_t kUltimoTipoMultimedia = 0xFFFF;

struct Modificador {
  std::uint64_t bandera;
  Modificadores modificador;
};
// Qualified: the virtual key codes above have a kFn of their own.
constexpr Modificador kModificadores[] = {
    {kMayusculas, tramola::kMayus}, {kControl, tramola::kCtrl}, {kOpcion, tramola::kAlt},
    {kComando, tramola::kSuper},    {kFuncion, tramola::kFn},
};

}  // namespace

std::span<const TeclaMac> tablaTeclasMac() {
  return kTeclas;
}

std::span<const MultimediaMac> tablaMultimediaMac() {
  return kMultimedia;
}

std::int32_t teclaDeMac(std::int64_t codigo) {
  for (const auto& t : kTeclas) {
    if (t.mac == codigo) return t.tecla;
  }
  if (codigo >= 0 && codigo <= kUltimoMac) return kBaseSoloMac + static_cast<std::int32_t>(codigo);
  if (codigo >= kBaseSoloLinux && codigo <= kBaseSoloLinux + kUltimaTeclaLinux) {
    return static_cast<std::int32_t>(codigo - kBaseSoloLinux);
  }
  return -1;
}

std::int64_t macDeTecla(std::int32_t tecla) {
  for (const auto& t : kTeclas) {
    if (t.tecla == tecla) return t.mac;
  }
  if (tecla >= kBaseSoloMac && tecla <= kBaseSoloMac + kUltimoMac) return tecla - kBaseSoloMac;
  if (tecla >= 0 && tecla <= kUltimaTeclaLinux) return kBaseSoloLinux + tecla;
  return -1;
}

std::int32_t teclaDeMultimedia(std::uint32_t tipo) {
  for (const auto& m : kMultimedia) {
    if (m.tipo == tipo) return m.tecla;
  }
  if (tipo <= kUltimoTipoMultimedia)
    return kBaseMultimediaSoloMac + static_cast<std::int32_t>(tipo);
  return -1;
}

std::optional<std::uint32_t> multimediaDeTecla(std::int32_t tecla) {
  for (const auto& m : kMultimedia) {
    if (m.tecla == tecla) return m.tipo;
  }
  if (tecla >= kBaseMultimediaSoloMac &&
      tecla <= kBaseMultimediaSoloMac + static_cast<std::int32_t>(kUltimoTipoMultimedia)) {
    return static_cast<std::uint32_t>(tecla - kBaseMultimediaSoloMac);
  }
  return std::nullopt;
}

Modificadores modificadoresDeBanderas(std::uint64_t banderas) {
  Modificadores m = 0;
  for (const auto& x : kModificadores) {
    if (banderas & x.bandera) m |= x.modificador;
  }
  return m;
}

std::uint64_t banderasDeModificadores(Modificadores modificadores) {
  std::uint64_t b = 0;
  for (const auto& x : kModificadores) {
    if (modificadores & x.modificador) b |= x.bandera;
  }
  return b;
}

}  // namespace tramola::mac
