#include "app/vistas/vista_ajustes.h"

namespace tramola {

using namespace vista;

VistaPermiso::VistaPermiso(EntradaPermiso permiso) : permiso_(std::move(permiso)) {
  if (permiso_.suscribir) observado_ = permiso_.suscribir([this] { notificarCambio(); });
}

Nodo VistaPermiso::describir() const {
  std::vector<Nodo> hijos;
  if (permiso_.concedido()) {
    hijos.push_back(simbolo("simbolo", "checkmark.circle.fill", Color::verde, 52));
    hijos.push_back(texto("titulo", "Listo, ya tiene permiso", Estilo::titulo));
    hijos.back().centrado = true;
    hijos.push_back(texto("texto",
                          "Los gestos del trackpad y las teclas ya funcionan. Podés cerrar esta "
                          "ventana."));
    hijos.back().centrado = true;
  } else {
    hijos.push_back(simbolo("simbolo", "hand.raised.fill", Color::acento, 52));
    hijos.push_back(texto("titulo", "Tramola necesita un permiso", Estilo::titulo));
    hijos.back().centrado = true;
    // Between double asterisks: bold.
    hijos.push_back(texto("texto",
                          "Para simular clicks, teclas y controles de música, macOS pide el "
                          "permiso de **Accesibilidad**.\n"
                          "\n"
                          "1. Tocá el botón de abajo.\n"
                          "2. En la lista, prendé **Tramola**.\n"
                          "\n"
                          "La app no guarda ni envía lo que escribís: solo mira las teclas que "
                          "tiene asignadas."));
    Nodo b = boton("pedir", "Abrir Accesibilidad en Ajustes del Sistema",
                   [p = permiso_.pedirPermiso] { p(); });
    b.prominente = true;
    hijos.push_back(std::move(b));
  }
  Nodo contenido = pila("permiso", std::move(hijos));
  contenido.ancho = kAnchoVentanaPermiso;
  return ventana("Permiso de Accesibilidad", kAnchoVentanaPermiso, kAltoVentanaPermiso,
                 {std::move(contenido)});
}

}  // namespace tramola
