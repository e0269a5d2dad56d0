#include "app/reglas_aplicacion.h"

#include <memory>

namespace tramola {

Accion ReglasAplicacion::accionTecla(AccionTecla accion, std::string_view argumento) {
  ArregloVentanas& ventanas = p_.ventanas;
  AccionesTeclas& teclas = p_.accionesTeclas;
  switch (accion) {
    case AccionTecla::mitadIzquierda:
    case AccionTecla::mitadDerecha: {
      bool izquierda = accion == AccionTecla::mitadIzquierda;
      return Accion{"mitadVentana", {{"izquierda", izquierda}}, [&ventanas, izquierda] {
                      ventanas.mitadVentana(izquierda);
                    }};
    }
    case AccionTecla::maximizarVentana:
      return Accion{"maximizarVentana", {}, [&ventanas] { ventanas.maximizarVentana(); }};
    case AccionTecla::minimizarVentana:
      return Accion{"minimizarVentana", {}, [&ventanas] { ventanas.minimizarVentana(); }};
    case AccionTecla::abrirAtajo:
      return accionAbrirAtajo(p_.aperturaAtajos, std::string(argumento));
    case AccionTecla::copiarDescargaReciente:
      return accionCopiarDescargaReciente(p_.copiaDescarga);
    case AccionTecla::escribirArroba:
      return Accion{"escribirArroba", {}, [&teclas] { teclas.escribirArroba(); }};
    case AccionTecla::recargarPagina: {
      FinderYNavegador& finder = p_.finder;
      return Accion{"recargarPagina", {}, [&finder] { finder.recargarPagina(); }};
    }
    case AccionTecla::abrirAppTeclaF: {
      std::string bundle(argumento);
      return Accion{"abrirAppTeclaF", {{"bundleId", bundle}}, [&teclas, bundle] {
                      teclas.abrirAppTeclaF(bundle);
                    }};
    }
    case AccionTecla::ninguna:
      break;
  }
  return Accion{"ninguna", {}, [] {}};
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
                  ventanas.accionBotonVerde(std::move(elementos->first),
                                            std::move(elementos->second), numeroVentana,
                                            pantallaCompleta);
                }};
}

Accion ReglasAplicacion::accionMostrarDock() {
  AccionesTeclas& teclas = p_.accionesTeclas;
  return Accion{"mostrarDock", {}, [&teclas] { teclas.mostrarDock(); }};
}

}  // namespace tramola
