#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/suscripcion.h"
#include "platform/teclado.h"

namespace tramola {

// A key press of the application, while a combination is being recorded.
struct TeclaPulsada {
  std::int32_t tecla = 0;  // the kernel's key code
  Modificadores modificadores = 0;
  std::string caracteres;  // the characters, ignoring modifiers
};

// The application-wide key monitor that the shortcut editor records a combination with.
class MonitorTeclas {
 public:
  virtual ~MonitorTeclas() = default;
  // Every key press of the application goes to `manejador`, and to nothing else, until the
  // returned subscription ends. None when this desktop gives the application no such monitor.
  virtual std::optional<Suscripcion> instalar(
      std::function<void(const TeclaPulsada&)> manejador) = 0;
};

}  // namespace tramola
