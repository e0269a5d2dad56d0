#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "backends/linux/x11/conexion_x11.h"

namespace tramola::linux_ {

// Tramola's own events on X11 when they go out through its virtual device: the X server makes an
// XInput 2 slave device of it like of any other, and its drivers (libinput, evdev) write each
// device's event node in the device's "Device Node" property. An input event counts as Tramola's
// own when its source device is the one of the virtual device's node: the device stands in for
// the marker, with no note to match. The answer for each device id is asked of the server once
// and kept; olvidar() drops what was kept, for when devices come and go. Main thread.
class OrigenesPropiosX11 {
 public:
  // `nodo`: the virtual device's event node (/dev/input/eventN); empty recognises nothing.
  OrigenesPropiosX11(Display* dpy, std::string nodo) : dpy_(dpy), nodo_(std::move(nodo)) {}

  // Whether `idFuente`, the XInput 2 source id of an event, is the virtual device.
  bool esPropio(int idFuente);
  void olvidar() { conocidos_.fill(kSinSaber); }

 private:
  static constexpr std::int8_t kSinSaber = -1;
  bool preguntar(int id) const;

  Display* dpy_;
  std::string nodo_;
  std::array<std::int8_t, 256> conocidos_ = filaSinSaber();
  static constexpr std::array<std::int8_t, 256> filaSinSaber() {
    std::array<std::int8_t, 256> a{};
    a.fill(kSinSaber);
    return a;
  }
};

}  // namespace tramola::linux_
