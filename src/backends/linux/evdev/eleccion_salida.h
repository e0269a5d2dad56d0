#pragma once

#include <string>
#include <string_view>

namespace tramola::linux_ {

// Where Tramola's synthetic clicks and keys go out.
enum class Salida {
  uinput,   // the virtual device: reaches X11, Wayland and the console alike
  xtest,    // the X server's XTest: reaches X11 clients only
  ninguna,  // nowhere: the actions that post events do nothing
};

struct EleccionSalida {
  Salida salida;
  std::string linea;  // the log line that says which and why, written once at start-up
};

// The virtual device when it could be made, else XTest when the X display has it, else none.
// `sinUinput` and `sinXTest` are empty when that output can be used, else the reason it cannot.
EleccionSalida elegirSalida(std::string_view sinUinput, std::string_view sinXTest);

}  // namespace tramola::linux_
