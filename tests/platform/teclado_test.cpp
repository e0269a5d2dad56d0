/*
 * Pins the text that escribirCombinacion builds for a combination in the Mac and Linux styles,
 * then which key codes esTeclaMultimedia accepts. One table feeds both styles, so each press is
 * checked in the two side by side.
 */
#include "platform/teclado.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

// One writer of combinations: the Mac's labels (what stored shortcuts keep and the simulated
// desktop shows) and Linux's words, for the same presses.
TEST(Teclado, UnaCombinacionEnLosTerminosDeCadaUno) {
  struct Caso {
    Modificadores mods;
    std::int32_t tecla;
    const char* caracteres;
    const char* mac;
    const char* linux_;
  };
  // Named keys ignore the typed text: KEY_TAB comes with "\t" and still reads ⇥ or Tab.
  // KEY_SEMICOLON shows its text in capitals, "ñ" as Ñ, while KEY_102ND has only whitespace to
  // show and falls back to its number, 86.
  const Caso casos[] = {
      {kSuper | kMayus, KEY_D, "d", "⇧⌘D", "Shift+Super+D"},
      {kCtrl | kAlt, KEY_D, "", "⌃⌥D", "Ctrl+Alt+D"},
      {kSuper, KEY_2, "2", "⌘2", "Super+2"},
      {kCtrl | kAlt, KEY_F5, "", "⌃⌥F5", "Ctrl+Alt+F5"},
      {kCtrl | kAlt, KEY_LEFT, "", "⌃⌥←", "Ctrl+Alt+←"},
      {kCtrl, KEY_SPACE, " ", "⌃Espacio", "Ctrl+Espacio"},
      {kCtrl, KEY_ENTER, "\r", "⌃↩", "Ctrl+Intro"},
      {kCtrl, KEY_KPENTER, "", "⌃⌤", "Ctrl+Intro"},
      {kAlt, KEY_BACKSPACE, "", "⌥⌫", "Alt+Retroceso"},
      {kAlt, KEY_DELETE, "", "⌥⌦", "Alt+Supr"},
      {kSuper, KEY_TAB, "\t", "⌘⇥", "Super+Tab"},
      {0, KEY_ESC, "\x1b", "Esc", "Esc"},
      {kAlt, KEY_102ND, " \n\t", "⌥Tecla 86", "Alt+Tecla 86"},
      {kFn | kCtrl | kAlt | kMayus | kSuper, KEY_A, "a", "fn⌃⌥⇧⌘A", "Ctrl+Alt+Shift+Super+Fn+A"},
      {kSuper, KEY_SEMICOLON, "ñ", "⌘Ñ", "Super+Ñ"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(escribirCombinacion(c.mods, c.tecla, c.caracteres, EstiloTeclas::mac), c.mac);
    EXPECT_EQ(escribirCombinacion(c.mods, c.tecla, c.caracteres, EstiloTeclas::escritorioLinux),
              c.linux_);
  }
  // A stored label's key name ("↩"), written anew in Linux's words.
  EXPECT_EQ(escribirCombinacion(kCtrl, "↩", EstiloTeclas::escritorioLinux), "Ctrl+Intro");
  // Here the missing name is reported as such, without the numbered "Tecla 86" fallback.
  EXPECT_EQ(nombreConocido(KEY_102ND, ""), std::nullopt);
}

TEST(Teclado, LasTeclasMultimedia) {
  for (std::int32_t t : {KEY_VOLUMEUP, KEY_MUTE, KEY_BRIGHTNESSDOWN, KEY_PLAYPAUSE, KEY_EJECTCD}) {
    EXPECT_TRUE(esTeclaMultimedia(t)) << t;
  }
  // KEY_SCALE and KEY_SEARCH are special keys but not media keys; 0 and -1 must be refused too.
  for (std::int32_t t : {KEY_F12, KEY_A, KEY_SCALE, KEY_SEARCH, 0, -1}) {
    EXPECT_FALSE(esTeclaMultimedia(t)) << t;
  }
}

}  // namespace
}  // namespace tramola
