#pragma once

#include <linux/input.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "evdev/touchpad_evdev.h"
#include "platform/multitouch.h"

namespace tramola::evdev {

// One contact frame as the assembler hands it on: the fingers, valid until the next event is
// fed, and the frame's time in seconds.
struct VistaCuadro {
  std::span<const Dedo> dedos;
  double marcaTiempo;
};

// Turns a touchpad's multi-touch protocol B stream into the engine's contact frames.
//
// Every SYN_REPORT closes a frame holding one finger per slot with a tracking id, in slot order,
// positioned by the slot's last coordinates normalised 0–1 by the axes' ranges (clamped; y = 0 at
// the edge nearest the user, which is the axis' maximum) and stamped with the SYN_REPORT's time.
//
// Devices that sense more fingers than they track (two slots and BTN_TOOL_TRIPLETAP, say) count
// fingers by the BTN_TOOL_* key held instead, when it tells more than the slots: each untracked
// finger is placed at the centroid of the tracked ones. The recogniser reads only the centroid,
// so it stays that of the tracked fingers and moves with them, while the count is the real one.
//
// Devices without slots (multi-touch protocol A, single-touch pads) tell only one position,
// ABS_X/ABS_Y, and the fingers by the BTN_TOOL_* key held: each frame has that many fingers, all
// at that position, normalised by ABS_X/ABS_Y's ranges. Protocol A's ABS_MT_* events and
// SYN_MT_REPORT are not followed.
//
// After SYN_DROPPED every event up to and including the next SYN_REPORT is ignored, as the kernel
// asks; no frame comes of it. A reader that can query the device then feeds the state it read
// back as ordinary events (libevdev's sync events do exactly that).
//
// No allocation, no system call: a pure function of the events fed so far.
class EnsambladorToques {
 public:
  static constexpr int kMaxRanuras = 32;

  explicit EnsambladorToques(const DescripcionTouchpad& d);

  // Feeds one event; true when it closed a frame, then readable through cuadro() until the next
  // call.
  bool procesar(const input_event& e) noexcept;
  VistaCuadro cuadro() const noexcept {
    return {std::span<const Dedo>(dedos_.data(), static_cast<std::size_t>(cantidad_)),
            marcaTiempo_};
  }
  // Fingers with a tracking id right now.
  int ranurasActivas() const noexcept;

 private:
  struct Ranura {
    std::int32_t id = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
  };

  void cerrarCuadro(double marcaTiempo) noexcept;
  float normalX(std::int32_t v) const noexcept;
  float normalY(std::int32_t v) const noexcept;

  int ranuras_;       // 0: the device has no slots, fingers are counted at ABS_X/ABS_Y
  bool herramienta_;  // the device has BTN_TOOL_* keys
  Eje x_;
  Eje y_;
  float escalaX_;
  float escalaY_;

  std::array<Ranura, kMaxRanuras> estado_{};
  Ranura unica_;                         // ABS_X/ABS_Y of a device without slots
  int actual_ = 0;                       // slot the ABS_MT_* events refer to
  std::uint32_t teclasHerramienta_ = 0;  // bit n: the key telling n fingers is held
  bool descartando_ = false;

  std::array<Dedo, kMaxRanuras> dedos_{};
  std::int32_t cantidad_ = 0;
  double marcaTiempo_ = 0;
};

// Every frame of `eventos`, in order, with its fingers: for tests and tools.
struct CuadroEnsamblado {
  double marcaTiempo;
  std::vector<Dedo> dedos;
};
std::vector<CuadroEnsamblado> ensamblar(const DescripcionTouchpad& d,
                                        std::span<const input_event> eventos);

// The event's time in seconds.
inline double segundosDe(const input_event& e) {
  return static_cast<double>(e.input_event_sec) + static_cast<double>(e.input_event_usec) * 1e-6;
}

}  // namespace tramola::evdev
