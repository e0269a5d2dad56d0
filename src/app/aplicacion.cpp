#include "app/aplicacion.h"

namespace tramola {

Aplicacion::Aplicacion(const Plataforma& p)
    : p_(p),
      motor(FacilidadesMotor{p.reloj, p.cola, p.preferencias, p.archivos, p.notificaciones,
                             p.registro, p.multitouch, p.eventos},
            gestos) {
  motor.conectarTaps(manejoTaps);
}

Ajustes& Aplicacion::ajustes() {
  if (!ajustes_) {
    ajustes_ = std::make_unique<Ajustes>(p_.preferencias, p_.notificaciones, p_.archivos,
                                         p_.servicios, p_.panel, p_.registro);
  }
  return *ajustes_;
}

AtajosArchivos& Aplicacion::atajosArchivos() {
  if (!atajosArchivos_) {
    atajosArchivos_ = std::make_unique<AtajosArchivos>(p_.preferencias, p_.archivos);
    atajosArchivos_->cargar();
  }
  return *atajosArchivos_;
}

}  // namespace tramola
