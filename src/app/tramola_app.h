#pragma once

#include "app/actualizaciones.h"
#include "app/ajustes.h"
#include "app/delegado.h"
#include "app/estado_permiso.h"
#include "app/interfaz_usuario.h"
#include "app/textos.h"
#include "platform/instancia_app.h"

namespace tramola {

// The menu-bar item: its icon and menu follow the permission, the pending update and whether
// updates can be checked, and a chosen row runs its action. Main thread only.
class TramolaApp {
 public:
  // Shows the item at once.
  TramolaApp(InterfazUsuario& ui, Ajustes& ajustes, EstadoPermiso& permiso,
             Actualizaciones& actualizaciones, const InstanciaApp& instancia, Delegado& delegado,
             const Textos& textos = {});
  TramolaApp(const TramolaApp&) = delete;
  TramolaApp& operator=(const TramolaApp&) = delete;

  const Barra& barra() const { return barra_; }
  // A row of the menu was chosen. A disabled row does nothing.
  void elegir(AccionMenu accion);

 private:
  Barra calcular() const;
  void recalcular();

  InterfazUsuario& ui_;
  EstadoPermiso& permiso_;
  Actualizaciones& actualizaciones_;
  const InstanciaApp& instancia_;
  Delegado& delegado_;
  Textos textos_;
  Barra barra_;
  Suscripcion observadores_[3];
};

}  // namespace tramola
