#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/suscripcion.h"

namespace tramola {

using Tarea = std::function<void()>;

// A queue of its own, off the main queue, for work that may block (reading a folder): tasks run one
// at a time in posting order. A task that has something for the main queue posts it there.
// Dropping the queue lets the running task finish and drops those not yet started.
class ColaSerie {
 public:
  virtual ~ColaSerie() = default;
  // Safe from any thread.
  virtual void publicar(Tarea tarea) = 0;
};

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
  // A new serial queue; `etiqueta` names it in diagnostics.
  virtual std::unique_ptr<ColaSerie> crearColaSerie(const std::string& etiqueta) = 0;
};

}  // namespace tramola
