/*
 * Translates finger-count keys into numbers and tells whether a device's description gives enough
 * to build frames.
 */
#include "evdev/touchpad_evdev.h"

namespace tramola::evdev {

int dedosDeHerramienta(std::uint16_t codigo) {
  switch (codigo) {
    case BTN_TOOL_FINGER:
      return 1;
    case BTN_TOOL_DOUBLETAP:
      return 2;
    case BTN_TOOL_TRIPLETAP:
      return 3;
    case BTN_TOOL_QUADTAP:
      return 4;
    case BTN_TOOL_QUINTTAP:
      return 5;
    default:
      return 0;
  }
}

// Checks just the axes that the assembler will read, ABS_MT_POSITION_X/Y with slots and ABS_X/Y
// without, so a bad range on the other pair rejects nothing. A range of 0 to 0 counts as bad.
std::optional<std::string> motivoNoUsable(const DescripcionTouchpad& d) {
  if (d.ranuras < 1) {
    if (d.dedosHerramienta < 2) {
      return "no dice cuántos dedos hay apoyados: no tiene ranuras (ABS_MT_SLOT) ni las teclas "
             "BTN_TOOL_DOUBLETAP…QUINTTAP";
    }
    if (d.xUnico.maximo <= d.xUnico.minimo || d.yUnico.maximo <= d.yUnico.minimo) {
      return "sus ejes ABS_X/Y no tienen un rango válido";
    }
    return std::nullopt;
  }
  if (d.x.maximo <= d.x.minimo || d.y.maximo <= d.y.minimo) {
    return "sus ejes ABS_MT_POSITION_X/Y no tienen un rango válido";
  }
  return std::nullopt;
}

}  // namespace tramola::evdev
