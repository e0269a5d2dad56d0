#pragma once

#include "platform/cola_principal.h"
#include "platform/espacio_trabajo.h"
#include "platform/observable.h"
#include "platform/permiso_accesibilidad.h"

namespace tramola {

// The application's view of the Accessibility permission, for the menu-bar item and the windows.
// Polled every 2 seconds for the life of the object, also once granted (the user may revoke it);
// observers hear only of real changes. The engine does not watch it: it retries its taps itself.
class EstadoPermiso : public Observable {
 public:
  static constexpr double kIntervalo = 2.0;
  static constexpr const char* kDireccionAjustes =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

  // Reads the permission and starts polling.
  EstadoPermiso(PermisoAccesibilidad& permiso, ColaPrincipal& cola, EspacioTrabajo& espacio);
  EstadoPermiso(const EstadoPermiso&) = delete;
  EstadoPermiso& operator=(const EstadoPermiso&) = delete;

  bool concedido() const { return concedido_; }
  // Lets the system ask the user, then shows where the permission is given. Changes nothing
  // here: the polling sees the grant.
  void pedirPermiso();
  // The command that grants it, where the user grants it by hand; empty otherwise.
  std::string orden() const { return permiso_.orden(); }

 private:
  void revisar();

  PermisoAccesibilidad& permiso_;
  EspacioTrabajo& espacio_;
  bool concedido_;
  Suscripcion timer_;
};

}  // namespace tramola
