#pragma once

#include <functional>
#include <string_view>

#include "platform/suscripcion.h"

namespace tramola {

enum class Notificacion {
  ajustesCambiados,  // the settings store changed (this process or another)
  sistemaDesperto,   // the machine woke from sleep
};

std::string_view nombreNotificacion(Notificacion n);

// The platform's notification centres. Observers run synchronously on the posting thread.
class CentroNotificaciones {
 public:
  virtual ~CentroNotificaciones() = default;
  virtual Suscripcion observar(Notificacion n, std::function<void()> manejador) = 0;
  virtual void publicar(Notificacion n) = 0;
};

}  // namespace tramola
