/*
 * Turns a key action or a green-button click into an Accion: a name, its arguments and a task that
 * does the work. Nothing is performed while the Accion is built; the call into the subsystem
 * happens when the task is run. Tasks therefore hold references to the subsystems and own copies
 * of whatever else they need.
 */
#include "app/reglas_aplicacion.h"

#include <memory>

namespace tramola {

Accion ReglasAplicacion::accionTecla(AccionTecla accion, std::string_view argumento) {
  // Capturing these by reference binds the subsystem itself, not the local name, so the tasks stay
  // valid after this method returns.
  ArregloVentanas& ventanas = p_.ventanas;
  AccionesTeclas& teclas = p_.accionesTeclas;
  FinderYNavegador& finder = p_.finder;
  // The view may not outlive the call, so a task that needs the argument captures this string.
  std::string arg(argumento);
  Tarea trabajo = [] {};
  switch (accion) {
    case AccionTecla::mitadIzquierda:
    case AccionTecla::mitadDerecha: {
      bool izquierda = accion == AccionTecla::mitadIzquierda;
      trabajo = [&ventanas, izquierda] { ventanas.mitadVentana(izquierda); };
      break;
    }
    case AccionTecla::maximizarVentana:
      trabajo = [&ventanas] { ventanas.maximizarVentana(); };
      break;
    case AccionTecla::minimizarVentana:
      trabajo = [&ventanas] { ventanas.minimizarVentana(); };
      break;
    case AccionTecla::abrirAtajo:
      // This case and the next return an Accion built elsewhere, so the name and arguments at the
      // end are not applied to them.
      return accionAbrirAtajo(p_.aperturaAtajos, std::move(arg));
    case AccionTecla::copiarDescargaReciente:
      return accionCopiarDescargaReciente(p_.copiaDescarga);
    case AccionTecla::escribirArroba:
      trabajo = [&teclas] { teclas.escribirArroba(); };
      break;
    case AccionTecla::recargarPagina:
      trabajo = [&finder] { finder.recargarPagina(); };
      break;
    case AccionTecla::abrirAppTeclaF:
      trabajo = [&teclas, arg] { teclas.abrirAppTeclaF(arg); };
      break;
    case AccionTecla::mostrarDock:
      trabajo = [&teclas] { teclas.mostrarDock(); };
      break;
    // Keeps the empty task from above, so the Accion can still be run and does nothing.
    case AccionTecla::ninguna:
      break;
  }
  return Accion{std::string(descripcionAccionTecla(accion).nombre),
                argumentosAccionTecla(accion, argumento), std::move(trabajo)};
}

Accion ReglasAplicacion::accionBotonVerde(ElementoAX boton, Ventana ventana,
                                          std::uint32_t numeroVentana, bool pantallaCompleta) {
  ArregloVentanas& ventanas = p_.ventanas;
  // A queued task must be copyable; the handles stay owned once, by the shared holder.
  auto elementos =
      std::make_shared<std::pair<ElementoAX, Ventana>>(std::move(boton), std::move(ventana));
  return Accion{"accionBotonVerde",
                {{"numeroVentana", numeroVentana}, {"pantallaCompleta", pantallaCompleta}},
                [&ventanas, elementos, numeroVentana, pantallaCompleta] {
                  ventanas.accionBotonVerde(elementos->first, elementos->second, numeroVentana,
                                            pantallaCompleta);
                }};
}

}  // namespace tramola
