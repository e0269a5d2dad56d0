/*
 * Wires the subsystems over one platform and starts the application on them. The accessors build
 * their model on the first call and return that same object afterwards, so the menu-bar item and
 * the start-up steps share state. arrancarApp wraps the subsystems' operations as steps for the
 * delegate, builds the menu-bar item, then lets the delegate run the sequence.
 */
#include "app/aplicacion.h"

namespace tramola {

Aplicacion::Aplicacion(const Plataforma& p)
    : p_(p),
      motor(FacilidadesMotor{p.reloj, p.cola, p.preferencias, p.archivos, p.notificaciones,
                             p.registro, p.multitouch, p.eventos},
            gestos) {
  // Done in the body because manejoTaps is declared after motor and built from its settings and
  // recogniser, so motor cannot receive it while being constructed.
  motor.conectarTaps(manejoTaps);
  carteles.seguirFrente(p.cola);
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
    atajosArchivos_ =
        std::make_unique<AtajosArchivos>(p_.preferencias, p_.archivos, p_.notificaciones);
    atajosArchivos_->cargar();
  }
  return *atajosArchivos_;
}

EstadoPermiso& Aplicacion::permiso() {
  if (!permiso_) {
    permiso_ = std::make_unique<EstadoPermiso>(p_.permisoAccesibilidad, p_.cola, p_.espacio);
  }
  return *permiso_;
}

Actualizaciones& Aplicacion::actualizaciones() {
  if (!actualizaciones_) {
    actualizaciones_ = std::make_unique<Actualizaciones>(p_.preferencias, p_.instancia,
                                                         p_.actualizador, p_.panel, p_.registro);
  }
  return *actualizaciones_;
}

bool Aplicacion::arrancarApp(InterfazUsuario& ui) {
  // A repeated call gives false and changes nothing, even when the first start succeeded.
  if (delegado_) return false;
  PasosArranque pasos{
      .arrancarMotor = [this] { motor.arrancarMotor(); },
      .detenerMotor = [this] { motor.detenerMotor(); },
      .iniciarBloqMayus = [this] { bloqMayus.iniciar(); },
      .actualizarTapa = [this] { tapaCerrada.actualizar(); },
      .crearActualizaciones = [this] { actualizaciones(); },
      .cambiarArranque = [this](bool activo) { ajustes().cambiarArranque(activo); },
      .abrirAjustesDeLaOtraCopia = abrirAjustesDeLaOtraCopia,
  };
  delegado_ = std::make_unique<Delegado>(p_.preferencias, p_.instancia, p_.permisoAccesibilidad,
                                         p_.registro, ui, std::move(pasos));
  delegado_->usarTituloPermiso(textos.tituloPermiso);
  if (!textos.informeOtraCopia.empty()) delegado_->usarInformeOtraCopia(textos.informeOtraCopia);
  // The menu-bar item comes first and follows the shared models from then on.
  tramolaApp_ = std::make_unique<TramolaApp>(ui, ajustes(), permiso(), actualizaciones(),
                                             p_.instancia, *delegado_, textos);
  // The defaults are registered in here, after ajustes() was built; until then its properties
  // answer the same values. The updates' state exists by now too, so the crearActualizaciones step
  // only finds it.
  return delegado_->alTerminarDeArrancar();
}

}  // namespace tramola
