#include "engine/bloq_mayus.h"

#include "ajustes/esquema_ajustes.h"

namespace tramola {

void BloqMayus::iniciar() {
  ajustar(false);
  // The timer and the wake notice may come from elsewhere than the main queue: hop there.
  reloj_ = cola_.temporizadorRepetido(kIntervaloBloqMayus, [this] {
    cola_.publicar(vigencia_.mientrasViva([this] { ajustar(true); }));
  });
  observador_ = notificaciones_.observar(Notificacion::sistemaDesperto, [this] {
    cola_.publicar(vigencia_.mientrasViva([this] { ajustar(true); }));
  });
}

void BloqMayus::ajustar(bool soloSiActivo) {
  if (d_.booleano(ajuste::bloqMayusSinDemora.clave)) {
    fijarDemora(kDemoraBloqMayusNula);
    d_.escribir(ajuste::bloqMayusCambiado.clave, true);
    return;
  }
  if (soloSiActivo || !d_.booleano(ajuste::bloqMayusCambiado.clave)) return;
  fijarDemora(kDemoraBloqMayusSistema);
  // Stored whether or not the utility ran: the user asked for the system's delay back.
  d_.escribir(ajuste::bloqMayusCambiado.clave, false);
}

void BloqMayus::fijarDemora(std::int64_t valor) {
  demora_.fijar(valor);
}

}  // namespace tramola
