/*
 * Gives a notification its enumerator's spelling as text, or "?" for a value outside the enum.
 */
#include "platform/notificaciones.h"

namespace tramola {

std::string_view nombreNotificacion(Notificacion n) {
  switch (n) {
    case Notificacion::ajustesCambiados:
      return "ajustesCambiados";
    case Notificacion::sistemaDesperto:
      return "sistemaDesperto";
  }
  return "?";
}

}  // namespace tramola
