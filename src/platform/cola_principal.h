#pragma once

#include <functional>

#include "platform/suscripcion.h"

namespace tramola {

using Tarea = std::function<void()>;

// The main queue: serial, in posting order. Every action, timer and model runs here.
class ColaPrincipal {
 public:
  virtual ~ColaPrincipal() = default;
  // Runs `tarea` later on the main queue, after what is already queued. Safe from any thread.
  virtual void publicar(Tarea tarea) = 0;
  // Runs `tarea` on the main queue once `segundos` have passed. Safe from any thread.
  virtual void publicarTras(double segundos, Tarea tarea) = 0;
  // Runs `tarea` every `intervalo` seconds until the handle is dropped. Main queue only.
  virtual Suscripcion temporizadorRepetido(double intervalo, Tarea tarea) = 0;
};

}  // namespace tramola
