#pragma once

#include <functional>
#include <optional>

#include "platform/monitor_teclas.h"

namespace tramola::sim {

// The key monitor of the simulated desktop: one at a time, as the application installs it; the
// test presses keys through pulsar().
class MonitorTeclasSim final : public MonitorTeclas {
 public:
  std::optional<Suscripcion> instalar(std::function<void(const TeclaPulsada&)> h) override {
    manejador = std::move(h);
    auto yo = ++instalados_;
    return Suscripcion([this, yo] {
      if (yo == instalados_) manejador = nullptr;
    });
  }
  // Whether a monitor is installed.
  bool activo() const { return static_cast<bool>(manejador); }
  // Hands `t` to the installed monitor, as a key press of the application would.
  void pulsar(const TeclaPulsada& t) {
    auto h = manejador;  // the handler may end the monitor
    if (h) h(t);
  }

  std::function<void(const TeclaPulsada&)> manejador;

 private:
  int instalados_ = 0;
};

}  // namespace tramola::sim
