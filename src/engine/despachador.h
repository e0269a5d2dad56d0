#pragma once

#include <functional>
#include <string>

#include "platform/cola_principal.h"
#include "platform/valor.h"

namespace tramola {

// An action of the engine: what to run on the main queue, with its name and arguments so that
// what ran can be told apart in logs and transcripts.
struct Accion {
  std::string nombre;
  Diccionario args;
  Tarea ejecutar;
};

// Hands actions to the main queue. Callbacks (trackpad thread, taps) never run an action inline:
// they queue it here and return at once. The main queue is serial, so actions run one at a time
// in the order queued.
class Despachador {
 public:
  explicit Despachador(ColaPrincipal& cola) : cola_(cola) {}

  // Safe from any thread.
  void despacharAccion(Accion accion);
  // Told of each action just before it runs, on the main queue. Set it before any dispatch.
  void alEjecutar(std::function<void(const Accion&)> observador) {
    observador_ = std::move(observador);
  }

 private:
  ColaPrincipal& cola_;
  std::function<void(const Accion&)> observador_;
};

}  // namespace tramola
