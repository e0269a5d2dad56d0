/*
 * Picks the output for synthetic input from two reasons, where an empty one means that output
 * works. The virtual device wins even when XTest works too, and the log line of a lesser choice
 * quotes why the better ones failed.
 */
#include "backends/linux/evdev/eleccion_salida.h"

namespace tramola::linux_ {

EleccionSalida elegirSalida(std::string_view sinUinput, std::string_view sinXTest) {
  if (sinUinput.empty()) {
    return {Salida::uinput,
            "Tramola: los clicks y las teclas que envía salen por su dispositivo virtual "
            "«Tramola» (uinput), que llega a X11, a Wayland y a la consola"};
  }
  if (sinXTest.empty()) {
    return {Salida::xtest,
            "Tramola: los clicks y las teclas que envía salen por XTest y llegan solo a programas "
            "de X11, porque " +
                std::string(sinUinput)};
  }
  return {Salida::ninguna,
          "Tramola: los gestos no pueden hacer clicks ni tocar teclas multimedia o de brillo, "
          "porque " +
              std::string(sinUinput) + ", y " + std::string(sinXTest)};
}

}  // namespace tramola::linux_
