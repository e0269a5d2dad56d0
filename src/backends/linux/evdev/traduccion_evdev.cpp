/*
 * Maps the platform's button numbers, characters and modifier flags to kernel key codes, using
 * constant tables laid out for a US keyboard. The functions keep no state; SalidaUinput calls them
 * to turn an event into key presses, and a result of 0 or nullopt means that there is nothing to
 * press.
 */
#include "backends/linux/evdev/traduccion_evdev.h"

#include <linux/input-event-codes.h>

#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

// The order matters: SalidaUinput::tecla() presses modifiers from first to last and releases them
// from last to first.
constexpr ModificadorEvdev kModificadores[] = {
    {kCtrl, KEY_LEFTCTRL},
    {kAlt, KEY_LEFTALT},
    {kMayus, KEY_LEFTSHIFT},
    {kSuper, KEY_LEFTMETA},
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

// Button 2 gives BTN_MIDDLE. Outside 0 to 7 the result is 0, the value of KEY_RESERVED, which
// SalidaUinput::cambiar() reports instead of writing.
std::uint16_t evdevDeBoton(std::int64_t boton) {
  constexpr std::uint16_t kBotones[] = {BTN_LEFT,  BTN_RIGHT,   BTN_MIDDLE, BTN_SIDE,
                                        BTN_EXTRA, BTN_FORWARD, BTN_BACK,   BTN_TASK};
  if (boton < 0 || boton >= static_cast<std::int64_t>(std::size(kBotones))) return 0;
  return kBotones[boton];
}

// Letters index kLetras by their distance from 'a' or 'A': 'C' is index 2, so KEY_C with Shift.
std::optional<TeclaDeCaracter> teclaDeCaracter(char16_t c) {
  if (c >= u'a' && c <= u'z') return TeclaDeCaracter{kLetras[c - u'a'], false};
  if (c >= u'A' && c <= u'Z') return TeclaDeCaracter{kLetras[c - u'A'], true};
  if (c == u'\n' || c == u'\r') return TeclaDeCaracter{KEY_ENTER, false};
  if (c == u'\t') return TeclaDeCaracter{KEY_TAB, false};
  for (const auto& s : kSignos) {
    // The unshifted character is tried first, so a space, the same in both columns, is typed
    // without Shift.
    if (c == static_cast<char16_t>(s.solo)) return TeclaDeCaracter{s.evdev, false};
    if (c == static_cast<char16_t>(s.conMayusculas)) return TeclaDeCaracter{s.evdev, true};
  }
  return std::nullopt;
}

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const ModificadorEvdev> tablaModificadoresEvdev() {
  return kModificadores;
}

}  // namespace tramola::linux_
