/*
 * Describes the permission window from the state at the moment of the call: a message that all is
 * set, or what is missing with one way to grant it. The constructor passes permission changes on
 * to the view's own observers, so a renderer asks again and the window switches form.
 */
#include "app/vistas/vista_ajustes.h"

namespace tramola {

using namespace vista;

VistaPermiso::VistaPermiso(EntradaPermiso permiso, Textos textos,
                           std::function<void(const std::string&)> copiar)
    : permiso_(std::move(permiso)), textos_(std::move(textos)), copiar_(std::move(copiar)) {
  if (permiso_.suscribir) observado_ = permiso_.suscribir([this] { notificarCambio(); });
}

Nodo VistaPermiso::describir() const {
  std::vector<Nodo> hijos;
  if (permiso_.concedido()) {
    hijos.push_back(simbolo("simbolo", "checkmark.circle.fill", Color::verde, 52));
    hijos.push_back(texto("titulo", "Listo, ya tiene permiso", Estilo::titulo));
    hijos.back().centrado = true;
    hijos.push_back(texto("texto", textos_.permisoListo));
    hijos.back().centrado = true;
  } else {
    hijos.push_back(simbolo("simbolo", "hand.raised.fill", Color::acento, 52));
    hijos.push_back(texto("titulo", "Tramola necesita un permiso", Estilo::titulo));
    hijos.back().centrado = true;
    // Between double asterisks: bold.
    hijos.push_back(texto("texto", textos_.permisoFalta));
    std::string orden = permiso_.orden ? permiso_.orden() : std::string();
    // An empty command selects the request button; otherwise the user gets the command to copy.
    if (orden.empty()) {
      Nodo b = boton("pedir", textos_.botonPermiso, [p = permiso_.pedirPermiso] { p(); });
      b.prominente = true;
      hijos.push_back(std::move(b));
    } else {
      // Granted by hand: the command to copy, then what to do once it ran.
      Nodo o = filaOrden("orden", orden, textos_.botonCopiarOrden, copiar_);
      // `filaOrden` puts the copy button last, so `back()` picks it. A child added after it there
      // would be highlighted instead.
      o.hijos.back().prominente = true;
      hijos.push_back(std::move(o));
      if (!textos_.permisoTrasOrden.empty()) {
        hijos.push_back(texto("trasOrden", textos_.permisoTrasOrden));
      }
    }
  }
  Nodo contenido = pila("permiso", std::move(hijos));
  // The column takes the full window width.
  contenido.ancho = kAnchoVentanaPermiso;
  return ventana(textos_.tituloPermiso, kAnchoVentanaPermiso, kAltoVentanaPermiso,
                 {std::move(contenido)});
}

}  // namespace tramola
