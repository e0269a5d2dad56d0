#pragma once

#include <linux/input.h>

#include <cstdint>
#include <vector>

#include "evdev/touchpad_evdev.h"

namespace tramola::evdev::prueba {

// One evdev event at `t` seconds.
inline input_event ev(double t, std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(t);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(
      (t - static_cast<double>(e.input_event_sec)) * 1e6 + 0.5);
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}

// Builds protocol B streams a frame at a time.
class Flujo {
 public:
  Flujo& ranura(int s) { return abs(ABS_MT_SLOT, s); }
  Flujo& id(int i) { return abs(ABS_MT_TRACKING_ID, i); }
  Flujo& pos(int x, int y) { return abs(ABS_MT_POSITION_X, x).abs(ABS_MT_POSITION_Y, y); }
  // A finger landing in slot `s` at (x, y).
  Flujo& dedo(int s, int i, int x, int y) { return ranura(s).id(i).pos(x, y); }
  Flujo& soltar(int s) { return ranura(s).id(-1); }
  Flujo& tecla(std::uint16_t codigo, int v) {
    eventos.push_back(ev(t_, EV_KEY, codigo, v));
    return *this;
  }
  Flujo& abs(std::uint16_t codigo, int v) {
    eventos.push_back(ev(t_, EV_ABS, codigo, v));
    return *this;
  }
  // Protocol A's end of one finger's report.
  Flujo& mt() {
    eventos.push_back(ev(t_, EV_SYN, SYN_MT_REPORT, 0));
    return *this;
  }
  Flujo& caido() {
    eventos.push_back(ev(t_, EV_SYN, SYN_DROPPED, 0));
    return *this;
  }
  // Closes the frame at `t` (the events since the last one carry that time too).
  Flujo& syn(double t) {
    for (auto i = desde_; i < eventos.size(); ++i) {
      auto tipo = eventos[i].type;
      auto codigo = eventos[i].code;
      auto valor = eventos[i].value;
      eventos[i] = ev(t, tipo, codigo, valor);
    }
    t_ = t;
    eventos.push_back(ev(t, EV_SYN, SYN_REPORT, 0));
    desde_ = eventos.size();
    return *this;
  }

  std::vector<input_event> eventos;

 private:
  double t_ = 0;
  std::size_t desde_ = 0;
};

// A five-slot touchpad 0–1000 on both axes with the usual finger-count keys.
inline DescripcionTouchpad touchpadComun() {
  return {"Prueba", {0, 1000}, {0, 1000}, 5, 5, false};
}

}  // namespace tramola::evdev::prueba
