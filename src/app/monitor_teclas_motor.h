#pragma once

#include "engine/motor.h"
#include "platform/monitor_teclas.h"

namespace tramola {

// The key monitor the windows record combinations with: the platform's, and while one of its
// subscriptions lives the engine takes no key. Otherwise a combination Tramola itself takes
// (Ctrl+Alt+D, a shortcut already stored, an F key with an application) would run its action
// instead of reaching the monitor: on X11 Tramola's key grabs see it before the window does.
// Main thread only; outlives its subscriptions.
class MonitorTeclasMotor final : public MonitorTeclas {
 public:
  MonitorTeclasMotor(MonitorTeclas& plataforma, Motor& motor)
      : plataforma_(plataforma), motor_(motor) {}
  MonitorTeclasMotor(const MonitorTeclasMotor&) = delete;
  MonitorTeclasMotor& operator=(const MonitorTeclasMotor&) = delete;

  std::optional<Suscripcion> instalar(std::function<void(const TeclaPulsada&)> manejador) override;

 private:
  MonitorTeclas& plataforma_;
  Motor& motor_;
  int activas_ = 0;
};

}  // namespace tramola
