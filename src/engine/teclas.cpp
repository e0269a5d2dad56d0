/*
 * Searches a fixed table linearly to tell whether a key code is one on which Fn does not count;
 * modificadoresSignificativos picks its mask from the answer, and a code not listed keeps Fn
 * significant.
 */
#include "engine/teclas.h"

#include <algorithm>
#include <iterator>

namespace tramola {
namespace {

constexpr std::int32_t kTeclasFuncion[] = {
    KEY_F1,  KEY_F2,       KEY_F3,   KEY_F4,    KEY_F5,   KEY_F6,   KEY_F7,     KEY_F8,
    KEY_F9,  KEY_F10,      KEY_F11,  KEY_F12,   KEY_F13,  KEY_F14,  KEY_F15,    KEY_F16,
    KEY_F17, KEY_F18,      KEY_F19,  KEY_F20,   KEY_HELP, KEY_HOME, KEY_PAGEUP, KEY_DELETE,
    KEY_END, KEY_PAGEDOWN, KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP,
};

bool en(const auto& tabla, std::int32_t tecla) {
  return std::find(std::begin(tabla), std::end(tabla), tecla) != std::end(tabla);
}

}  // namespace

bool esTeclaFuncion(std::int32_t tecla) {
  return en(kTeclasFuncion, tecla);
}

}  // namespace tramola
