/*
 * Keeps the menu-bar item in step with the models and runs the rows chosen in it. A notification
 * from any of the three observed models rebuilds the whole item from current values, and the
 * result is compared with the one last shown. That stored item also decides whether a chosen
 * action may run.
 */
#include "app/tramola_app.h"

#include <algorithm>

#include "files/textos.h"

namespace tramola {

TramolaApp::TramolaApp(InterfazUsuario& ui, Ajustes& ajustes, EstadoPermiso& permiso,
                       Actualizaciones& actualizaciones, const InstanciaApp& instancia,
                       Delegado& delegado, const Textos& textos)
    : ui_(ui),
      permiso_(permiso),
      actualizaciones_(actualizaciones),
      instancia_(instancia),
      delegado_(delegado),
      textos_(textos) {
  auto alCambiar = [this] { recalcular(); };
  // The array is the last member declared, so it is destroyed first, while the barra_ that the
  // callbacks compare with still exists.
  observadores_[0] = ajustes.suscribir(alCambiar);
  observadores_[1] = permiso.suscribir(alCambiar);
  observadores_[2] = actualizaciones.suscribir(alCambiar);
  barra_ = calcular();
  ui_.mostrarBarra(barra_);
}

Barra TramolaApp::calcular() const {
  // The values are positional and must follow the field order of EstadoShell.
  Barra b = barraDe({permiso_.concedido(), actualizaciones_.versionPendiente(),
                     actualizaciones_.hayControlador(), instancia_.versionCorta()});
  // The permission is named as the running system names it.
  for (auto& f : b.menu) {
    if (f.accion == AccionMenu::mostrarVentanaPermiso) f.texto = textos_.filaMenuPermiso;
  }
  // With the permission granted the hover text stays empty, which stands for the application's
  // name.
  if (!permiso_.concedido()) {
    b.ayuda = textos_.ayudaSinPermiso;
    // Where a command grants it, the hover text gives the command.
    const std::string orden = permiso_.orden();
    // Both the command and a text to hold it are needed; with either one empty, the plain text set
    // above remains.
    if (!orden.empty() && !textos_.ayudaSinPermisoConOrden.empty()) {
      b.ayuda = conNombre(textos_.ayudaSinPermisoConOrden, orden);
    }
  }
  return b;
}

void TramolaApp::recalcular() {
  Barra nueva = calcular();
  // The item is redrawn only when what it shows changed.
  if (nueva == barra_) return;
  barra_ = std::move(nueva);
  ui_.mostrarBarra(barra_);
}

void TramolaApp::elegir(AccionMenu accion) {
  // Checks the menu as last shown, so an action with no row in it is refused just like a disabled
  // one.
  bool habilitada = std::any_of(barra_.menu.begin(), barra_.menu.end(), [&](const FilaMenu& f) {
    return f.accion == accion && f.habilitada;
  });
  if (!habilitada) return;
  switch (accion) {
    case AccionMenu::buscarActualizaciones:
      actualizaciones_.buscarActualizaciones();
      break;
    case AccionMenu::mostrarVentanaPermiso:
      delegado_.mostrarVentanaPermiso();
      break;
    case AccionMenu::mostrarVentanaAjustes:
      delegado_.mostrarVentanaAjustes();
      break;
    case AccionMenu::salir:
      ui_.terminar();
      break;
    case AccionMenu::ninguna:
      break;
  }
}

}  // namespace tramola
