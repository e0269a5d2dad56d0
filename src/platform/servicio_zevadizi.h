#pragma once

#include <optional>

#include "platform/servicios.h"

namespace tramola {

// The helper daemon's registration with the system, by which the system starts it when the
// application first reaches it.
class ServicioZevadizi {
 public:
  virtual ~ServicioZevadizi() = default;
  // Asked afresh every time.
  virtual EstadoServicio estadoRegistro() = 0;
  // None on success (the status may still ask for the user's approval), the error otherwise.
  virtual std::optional<Error> registrar() = 0;
  // Sends the user to the system's settings where login items and background helpers are
  // approved.
  virtual void abrirItemsDeInicio() = 0;
};

}  // namespace tramola
