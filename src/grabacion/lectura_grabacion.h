#pragma once

#include <linux/input.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evdev/touchpad_evdev.h"

namespace tramola::grabacion {

inline constexpr std::size_t kTamanoMaximoGrabacion = std::size_t{512} * 1024 * 1024;

enum class FormatoGrabacion { evemu, libinput };

// Where a recording's text comes from: copies up to `n` bytes into `destino` and says how many,
// 0 at the end. It may hand out fewer than asked.
using FuenteTexto = std::function<std::size_t(char* destino, std::size_t n)>;

// Receives a recording as it is read: the device once, then its events in order.
class DestinoGrabacion {
 public:
  virtual ~DestinoGrabacion() = default;
  virtual void dispositivo(FormatoGrabacion formato, const evdev::DescripcionTouchpad& t) = 0;
  virtual void evento(const input_event& e) = 0;
};

// Reads an `evemu-record` text or a `libinput record` YAML file (told apart by their first lines)
// from `fuente` in pieces, handing each event to `destino` as soon as it is read: memory holds a
// piece of the text, never the recording. Of a recording of several devices, the first that can
// be assembled as a touchpad is read; in evemu text the device is what precedes the first event.
// False when the text is neither, is malformed or holds no usable touchpad, with the reason (and
// the line) in `error`; `destino` may have received part of the recording by then.
bool leerGrabacion(const FuenteTexto& fuente, DestinoGrabacion& destino, std::string& error);

// A touchpad recording whole: the device as its header describes it and its events in order.
struct Grabacion {
  FormatoGrabacion formato = FormatoGrabacion::evemu;
  evdev::DescripcionTouchpad touchpad;
  std::vector<input_event> eventos;
};

// The recording in `texto`, read as above; none with the reason in `error`.
std::optional<Grabacion> leerGrabacion(std::string_view texto, std::string& error);

}  // namespace tramola::grabacion
