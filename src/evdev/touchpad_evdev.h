#pragma once

#include <linux/input.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tramola::evdev {

// One absolute axis as the device describes it.
struct Eje {
  std::int32_t minimo = 0;
  std::int32_t maximo = 0;
  bool operator==(const Eje&) const = default;
};

// What the frame assembler needs to know of a touchpad, from the device itself or from the
// header of a recording.
struct DescripcionTouchpad {
  std::string nombre;
  Eje x;  // ABS_MT_POSITION_X
  Eje y;  // ABS_MT_POSITION_Y
  // ABS_MT_SLOT's maximum + 1; 0 when the device has no slots (multi-touch protocol A or none).
  int ranuras = 0;
  // The most fingers its BTN_TOOL_* keys can tell (1 to 5); 0 when it has none of them.
  int dedosHerramienta = 0;
  // INPUT_PROP_SEMI_MT: the slots hold the corners of the fingers' bounding box.
  bool semiMultitouch = false;
  // ABS_X, ABS_Y: the pad's single position, where a device without slots puts its fingers.
  Eje xUnico{};
  Eje yUnico{};
};

// The most fingers the BTN_TOOL_* key `codigo` tells (BTN_TOOL_FINGER 1 … BTN_TOOL_QUINTTAP 5);
// 0 for any other code.
int dedosDeHerramienta(std::uint16_t codigo);

// The slot count of an ABS_MT_SLOT axis whose maximum is `maximo`, kept within what any device
// declares (a recording may say anything).
inline int ranurasDeMaximo(std::int64_t maximo) {
  return maximo < 0 ? 0 : maximo > 1023 ? 1024 : static_cast<int>(maximo) + 1;
}

// Why the assembler cannot use this device; none when it can. A device without slots (multi-touch
// protocol A, or single-touch) is used when its BTN_TOOL_* keys tell two fingers or more.
std::optional<std::string> motivoNoUsable(const DescripcionTouchpad& d);

}  // namespace tramola::evdev
