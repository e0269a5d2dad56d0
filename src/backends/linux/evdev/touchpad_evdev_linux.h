#pragma once

#include <memory>
#include <string>

#include "backends/linux/evdev/lector_toques.h"
#include "evdev/touchpad_evdev.h"

namespace tramola::linux_ {

// A touchpad opened for reading, or why it could not be.
struct AperturaTouchpad {
  std::unique_ptr<OrigenEventos> origen;
  evdev::DescripcionTouchpad descripcion;
  int error = 0;       // errno of a failed open
  std::string motivo;  // why an opened device cannot be used
};

// Opens the event device `ruta` read-only, without grabbing it (the desktop keeps its pointer),
// with timestamps on the monotonic clock. Its first read hands over the state the device is in.
AperturaTouchpad abrirTouchpadEvdev(const std::string& ruta);

// The log line for a touchpad that could not be opened or used: permission problems say that the
// package gives the active session access, and name the group that gives it anywhere.
std::string lineaTouchpadIlegible(const std::string& ruta, const std::string& nombre,
                                  const AperturaTouchpad& a);

}  // namespace tramola::linux_
