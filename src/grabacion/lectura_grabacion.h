#pragma once

#include <linux/input.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evdev/touchpad_evdev.h"

namespace tramola::grabacion {

inline constexpr std::size_t kTamanoMaximoGrabacion = std::size_t{512} * 1024 * 1024;

enum class FormatoGrabacion { evemu, libinput };

// A touchpad recording: the device as its header describes it and its events in order.
struct Grabacion {
  FormatoGrabacion formato = FormatoGrabacion::evemu;
  evdev::DescripcionTouchpad touchpad;
  std::vector<input_event> eventos;
};

// Reads `texto`, an `evemu-record` text or a `libinput record` YAML file (told apart by their
// first lines). Of a recording of several devices, the first that can be assembled as a touchpad
// is read. None when the text is neither, is malformed or holds no usable touchpad, with the
// reason (and the line) in `error`.
std::optional<Grabacion> leerGrabacion(std::string_view texto, std::string& error);

std::optional<Grabacion> leerEvemu(std::string_view texto, std::string& error);
std::optional<Grabacion> leerLibinput(std::string_view texto, std::string& error);

}  // namespace tramola::grabacion
