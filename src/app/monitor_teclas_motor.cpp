/*
 * Counts the live subscriptions, so the engine gives up its keys with the first one and takes them
 * back when the last is removed.
 */
#include "app/monitor_teclas_motor.h"

#include <memory>

namespace tramola {

std::optional<Suscripcion> MonitorTeclasMotor::instalar(
    std::function<void(const TeclaPulsada&)> manejador) {
  auto propia = plataforma_.instalar(std::move(manejador));
  // A failed installation returns before the count and the engine are touched.
  if (!propia) return std::nullopt;
  if (activas_++ == 0) motor_.apartarTeclas(true);
  auto suya = std::make_shared<Suscripcion>(std::move(*propia));
  return Suscripcion([this, suya] {
    suya->quitar();
    if (--activas_ == 0) motor_.apartarTeclas(false);
  });
}

}  // namespace tramola
