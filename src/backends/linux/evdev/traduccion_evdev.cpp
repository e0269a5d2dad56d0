#include "backends/linux/evdev/traduccion_evdev.h"

#include <linux/input-event-codes.h>

#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

using namespace tecla;

constexpr TeclaEvdev kTeclas[] = {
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
    {kF17, KEY_F17},
    {kIntro, KEY_KPENTER},
    {kF18, KEY_F18},
    {kF19, KEY_F19},
    {kF20, KEY_F20},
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
    // The top-row keys of keyboards that send their own codes, as the X11 translation names them
    // (XF86LaunchA, XF86LaunchB, XF86Search, XF86Dictate are these keys in X's evdev keymap).
    {kCodigoTerceraEspecial, KEY_SCALE},
    {kCodigoCuartaAlternativo, KEY_DASHBOARD},
    {kCodigoCuartaEspecial, KEY_SEARCH},
    {kCodigoQuintaEspecial, KEY_DICTATE},
};

struct MultimediaEvdev {
  std::uint32_t tipo;
  std::uint16_t evdev;
};

constexpr MultimediaEvdev kMultimedia[] = {
    {tecla_multimedia::kSubirVolumen, KEY_VOLUMEUP},
    {tecla_multimedia::kBajarVolumen, KEY_VOLUMEDOWN},
    {tecla_multimedia::kSubirBrillo, KEY_BRIGHTNESSUP},
    {tecla_multimedia::kBajarBrillo, KEY_BRIGHTNESSDOWN},
    {tecla_multimedia::kSilencio, KEY_MUTE},
    {tecla_multimedia::kExpulsar, KEY_EJECTCD},
    {tecla_multimedia::kReproducirPausar, KEY_PLAYPAUSE},
    {tecla_multimedia::kSiguiente, KEY_NEXTSONG},
    {tecla_multimedia::kAnterior, KEY_PREVIOUSSONG},
    {tecla_multimedia::kAdelantar, KEY_FASTFORWARD},
    {tecla_multimedia::kRetroceder, KEY_REWIND},
    {tecla_multimedia::kSubirLuzTeclado, KEY_KBDILLUMUP},
    {tecla_multimedia::kBajarLuzTeclado, KEY_KBDILLUMDOWN},
    {tecla_multimedia::kLuzTeclado, KEY_KBDILLUMTOGGLE},
};

constexpr ModificadorEvdev kModificadores[] = {
    {kControl, KEY_LEFTCTRL},
    {kOpcion, KEY_LEFTALT},
    {kMayusculas, KEY_LEFTSHIFT},
    {kComando, KEY_LEFTMETA},
};

// The US layout's keys for the characters that are neither letters nor digits: what the key types
// alone, and with Shift.
struct Signos {
  std::uint16_t evdev;
  char solo;
  char conMayusculas;
};
constexpr Signos kSignos[] = {
    {KEY_1, '1', '!'},         {KEY_2, '2', '@'},           {KEY_3, '3', '#'},
    {KEY_4, '4', '$'},         {KEY_5, '5', '%'},           {KEY_6, '6', '^'},
    {KEY_7, '7', '&'},         {KEY_8, '8', '*'},           {KEY_9, '9', '('},
    {KEY_0, '0', ')'},         {KEY_MINUS, '-', '_'},       {KEY_EQUAL, '=', '+'},
    {KEY_LEFTBRACE, '[', '{'}, {KEY_RIGHTBRACE, ']', '}'},  {KEY_BACKSLASH, '\\', '|'},
    {KEY_SEMICOLON, ';', ':'}, {KEY_APOSTROPHE, '\'', '"'}, {KEY_GRAVE, '`', '~'},
    {KEY_COMMA, ',', '<'},     {KEY_DOT, '.', '>'},         {KEY_SLASH, '/', '?'},
    {KEY_SPACE, ' ', ' '},
};

// The letters' keys in alphabetical order: the kernel numbers them by their place on the keyboard.
constexpr std::uint16_t kLetras[] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};

}  // namespace

std::span<const TeclaEvdev> tablaTeclasEvdev() {
  return kTeclas;
}

std::uint16_t evdevDeTecla(std::int64_t codigo) {
  for (const auto& t : kTeclas) {
    if (t.codigo == codigo) return t.evdev;
  }
  return KEY_RESERVED;
}

std::uint16_t evdevMultimedia(std::uint32_t tipo) {
  for (const auto& m : kMultimedia) {
    if (m.tipo == tipo) return m.evdev;
  }
  return KEY_RESERVED;
}

std::uint16_t evdevDeBoton(std::int64_t boton) {
  constexpr std::uint16_t kBotones[] = {BTN_LEFT,  BTN_RIGHT,   BTN_MIDDLE, BTN_SIDE,
                                        BTN_EXTRA, BTN_FORWARD, BTN_BACK,   BTN_TASK};
  if (boton < 0 || boton >= static_cast<std::int64_t>(std::size(kBotones))) return 0;
  return kBotones[boton];
}

std::optional<TeclaDeCaracter> teclaDeCaracter(char16_t c) {
  if (c >= u'a' && c <= u'z') return TeclaDeCaracter{kLetras[c - u'a'], false};
  if (c >= u'A' && c <= u'Z') return TeclaDeCaracter{kLetras[c - u'A'], true};
  if (c == u'\n' || c == u'\r') return TeclaDeCaracter{KEY_ENTER, false};
  if (c == u'\t') return TeclaDeCaracter{KEY_TAB, false};
  for (const auto& s : kSignos) {
    if (c == static_cast<char16_t>(s.solo)) return TeclaDeCaracter{s.evdev, false};
    if (c == static_cast<char16_t>(s.conMayusculas)) return TeclaDeCaracter{s.evdev, true};
  }
  return std::nullopt;
}

std::span<const ModificadorEvdev> tablaModificadoresEvdev() {
  return kModificadores;
}

}  // namespace tramola::linux_
