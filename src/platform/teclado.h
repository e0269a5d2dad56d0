#pragma once

#include <linux/input-event-codes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The keyboard as events, the engine's rules and the key grabs speak of it: a key is the kernel's
// key code (linux/input-event-codes.h: KEY_LEFT, KEY_F5, KEY_PLAYPAUSE …), what an evdev device
// reports for it, and a press carries a small set of modifiers. Every backend translates its own
// keyboard to and from these. Nothing here decides anything; it also puts keys in words, the one
// writer of a combination in the user's terms.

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

// The media keys that Tramola's own actions press.
namespace tecla_multimedia {
inline constexpr std::uint32_t kSubirVolumen = KEY_VOLUMEUP;
inline constexpr std::uint32_t kBajarVolumen = KEY_VOLUMEDOWN;
inline constexpr std::uint32_t kSubirBrillo = KEY_BRIGHTNESSUP;
inline constexpr std::uint32_t kBajarBrillo = KEY_BRIGHTNESSDOWN;
inline constexpr std::uint32_t kSilencio = KEY_MUTE;
inline constexpr std::uint32_t kReproducirPausar = KEY_PLAYPAUSE;
inline constexpr std::uint32_t kSiguiente = KEY_NEXTSONG;
inline constexpr std::uint32_t kAnterior = KEY_PREVIOUSSONG;
}  // namespace tecla_multimedia

// True for the media keys: volume, mute, brightness, the keyboard's light, the songs, eject. They
// act on the whole desktop rather than type into a window, and a Mac sends them apart from the
// rest of the keyboard.
bool esTeclaMultimedia(std::int32_t tecla);

// Written in the source-user-data field of every event Tramola synthesises, so that whoever reads
// input can tell them from the user's. "Tramola" in ASCII.
inline constexpr std::int64_t kMarcaPropia = 0x5472616D6F6C61;

// How a combination is written: as a Mac writes it ("⌃⌥D", the form stored labels keep and the
// simulated desktop shows), or as Linux desktops do ("Ctrl+Alt+D", "Super+2").
enum class EstiloTeclas : std::uint8_t { mac, escritorioLinux };

// The modifier symbols of a Mac label, in their fixed order.
struct SimboloModificador {
  Modificadores modificador;
  std::string_view texto;
};
inline constexpr SimboloModificador kSimbolosModificadores[] = {
    {kFn, "fn"}, {kCtrl, "⌃"}, {kAlt, "⌥"}, {kMayus, "⇧"}, {kSuper, "⌘"}};

// The name of a key in a combination: the fixed name of a key without a printable character
// ("←", "F5", "Esc"; "↩" or "Intro" by the style), else its characters trimmed and in upper case,
// else the letter or digit the key has on the usual layout, else "Tecla " and the code.
std::string nombreTecla(std::int32_t tecla, std::string_view caracteres,
                        EstiloTeclas estilo = EstiloTeclas::mac);
// The same without the last resort: none where nombreTecla would say "Tecla " and the code.
std::optional<std::string> nombreConocido(std::int32_t tecla, std::string_view caracteres,
                                          EstiloTeclas estilo = EstiloTeclas::mac);
// A combination of `modificadores` and the key named `nombre`: the Mac's symbols in their fixed
// order ("fn⌃⌥⇧⌘") before the name, or Linux's words joined by "+" ("Ctrl+Alt+Shift+Super+Fn+").
// A Mac key name that Linux writes in words ("↩", "⌫" …) is written so in Linux's style.
std::string escribirCombinacion(Modificadores modificadores, std::string_view nombre,
                                EstiloTeclas estilo = EstiloTeclas::mac);
// The combination of a key press, named as nombreTecla does.
std::string escribirCombinacion(Modificadores modificadores, std::int32_t tecla,
                                std::string_view caracteres, EstiloTeclas estilo);

}  // namespace tramola
