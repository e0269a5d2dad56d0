/*
 * Decides whether the update package runs, passes user requests on to it and answers its
 * callbacks. Everything hangs on the controller made in the constructor: while it is null, checks
 * do nothing and the automatic flag reads false. A version found by the package either stays in
 * its own window or becomes the pending version, and observers are notified only when that state
 * really changes.
 */
#include "app/actualizaciones.h"

#include "ajustes/esquema_ajustes.h"

namespace tramola {

Actualizaciones::Actualizaciones(AlmacenPreferencias& preferencias, const InstanciaApp& instancia,
                                 Actualizador& actualizador, PanelAbrir& panel,
                                 RegistroSistema& registro)
    : preferencias_(preferencias), panel_(panel), registro_(registro) {
  std::string clave = instancia.clavePublicaActualizaciones();
  if (instancia.hayVariableEntorno(kVariableTest)) return;
  // A copy built without the key cannot verify a feed: it must not install anything.
  if (clave.empty()) return;
  // The controller receives this object while the constructor is still running, so a callback made
  // during the call would find controlador_ null, though the other members are ready.
  controlador_ = actualizador.crearControlador(*this);
}

void Actualizaciones::buscarActualizaciones() {
  panel_.activarAplicacion();
  if (controlador_) controlador_->buscarActualizaciones();
}

bool Actualizaciones::buscaAutomaticamente() const {
  return controlador_ && controlador_->buscaAutomaticamente();
}

void Actualizaciones::fijarBuscaAutomaticamente(bool si) {
  // Setting the current value again neither reaches the package nor wakes observers.
  if (!controlador_ || controlador_->buscaAutomaticamente() == si) return;
  controlador_->fijarBuscaAutomaticamente(si);
  notificarCambio();
}

std::optional<std::string> Actualizaciones::direccionFeed() {
  // Handed over as written, unchecked: a switch set by hand to try a feed.
  return preferencias_.texto(ajuste::TRFeedPrueba.clave);
}

bool Actualizaciones::mostrarPorSuCuenta(bool enFocoInmediato) {
  // With TRPruebaRecordatorio on the answer is false even in immediate focus, which lets the
  // reminder be tried at will.
  return enFocoInmediato && !preferencias_.booleano(ajuste::TRPruebaRecordatorio.clave);
}

void Actualizaciones::alMostrarActualizacion(bool laMuestraElPaquete,
                                             const ActualizacionEncontrada& actualizacion) {
  const std::string& version = actualizacion.versionVisible;
  if (laMuestraElPaquete) {
    registro_.escribir("Tramola: versión nueva " + version + " (ventana del actualizador)");
    return;
  }
  fijarPendiente(version);
  registro_.escribir("Tramola: versión nueva " + version + " (aviso en la barra)");
}

void Actualizaciones::fijarPendiente(std::optional<std::string> version) {
  // Attending to an update and finishing it both clear the version; the second clear stops here
  // without another notification.
  if (versionPendiente_ == version) return;
  versionPendiente_ = std::move(version);
  notificarCambio();
}

}  // namespace tramola
