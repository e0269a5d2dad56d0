#include "accessibility/arreglo_ventanas.h"

#include <cmath>

namespace tramola {
namespace {

constexpr double kCercaniaPosicion = 8;
constexpr double kCercaniaTamano = 16;

// A screen holds its left edge and its bottom one, not its top one, as the point test of a y-up
// space does (screens have always been picked so): a centre on the line between two screens one
// above the other goes to the upper one.
bool contieneComoPantalla(const Rect& r, Punto p) {
  return p.x >= r.x && p.x < r.x + r.ancho && p.y > r.y && p.y <= r.y + r.alto;
}

}  // namespace

Rect marcoDestino(const std::vector<Pantalla>& pantallas, const Rect& marco) {
  if (pantallas.empty()) return marco;
  Punto centro{marco.x + marco.ancho / 2, marco.y + marco.alto / 2};
  for (const auto& p : pantallas) {
    if (contieneComoPantalla(p.marco, centro)) return p.visible;
  }
  return pantallas[0].visible;
}

bool cercano(const Rect& actual, const Rect& destino) {
  return std::abs(actual.x - destino.x) < kCercaniaPosicion &&
         std::abs(actual.y - destino.y) < kCercaniaPosicion &&
         std::abs(actual.ancho - destino.ancho) < kCercaniaTamano &&
         std::abs(actual.alto - destino.alto) < kCercaniaTamano;
}

Rect mitadDe(const Rect& destino, bool izquierda) {
  double ancho = std::floor(0.5 * destino.ancho);
  double x = izquierda ? destino.x : destino.x + (destino.ancho - ancho);
  return Rect{x, destino.y, ancho, destino.alto};
}

Rect ArregloVentanas::marcoDestino(const Rect& marco) const {
  return tramola::marcoDestino(pantallas_.pantallas(), marco);
}

Rect ArregloVentanas::alternarMarco(std::uint32_t numeroVentana, const Rect& actual,
                                    const Rect& destino) {
  bool cerca = cercano(actual, destino);
  if (cerca) {
    auto it = marcosGuardados_.find(numeroVentana);
    if (it != marcosGuardados_.end()) {
      Rect guardado = it->second;
      marcosGuardados_.erase(it);
      return guardado;
    }
    return destino;
  }
  marcosGuardados_.insert_or_assign(numeroVentana, actual);
  return destino;
}

std::optional<Rect> ArregloVentanas::leerMarco(const ElementoAX& ventana) {
  Accesibilidad& a = ax_.accesibilidad();
  auto posicion = a.copiarAtributo(ventana, ax::kPosicion);
  auto tamano = a.copiarAtributo(ventana, ax::kTamano);
  const Punto* p = posicion.valor ? posicion.valor->como<Punto>() : nullptr;
  const Tamano* t = tamano.valor ? tamano.valor->como<Tamano>() : nullptr;
  if (!p || !t) return std::nullopt;
  return Rect{p->x, p->y, t->ancho, t->alto};
}

void ArregloVentanas::aplicarMarco(const ElementoAX& ventana, const Rect& marco) {
  // The application may refuse any of the writes; there is nothing better to do then.
  Accesibilidad& a = ax_.accesibilidad();
  a.fijarAtributo(ventana, ax::kPosicion, marco.origen());
  a.fijarAtributo(ventana, ax::kTamano, marco.tamano());
  a.fijarAtributo(ventana, ax::kPosicion, marco.origen());
}

void ArregloVentanas::llenarVentana(const ElementoAX& ventana, std::uint32_t numeroVentana) {
  auto actual = leerMarco(ventana);
  if (!actual) return;
  aplicarMarco(ventana, alternarMarco(numeroVentana, *actual, marcoDestino(*actual)));
}

void ArregloVentanas::mitadVentana(bool izquierda) {
  auto f = ax_.ventanaEnfocada(true, false);
  if (!f.ventana) return;
  if (ax_.pulsarItemMenu(f.pid, izquierda ? "_tileLeft:" : "_tileRight:") ||
      ax_.pulsarItemMenu(f.pid, izquierda ? "_zoomLeft:" : "_zoomRight:")) {
    return;
  }
  auto actual = leerMarco(f.ventana);
  if (!actual) return;
  aplicarMarco(f.ventana, mitadDe(marcoDestino(*actual), izquierda));
}

void ArregloVentanas::maximizarVentana() {
  auto f = ax_.ventanaEnfocada(false, true);
  if (!f.ventana) return;
  llenarVentana(f.ventana, f.numeroVentana);
}

void ArregloVentanas::minimizarVentana() {
  auto f = ax_.ventanaEnfocada(false, false);
  if (!f.ventana) return;
  ax_.accesibilidad().fijarAtributo(f.ventana, ax::kMinimizada, true);
}

void ArregloVentanas::accionBotonVerde(ElementoAX boton, ElementoAX ventana,
                                       std::uint32_t numeroVentana, bool pantallaCompleta) {
  Accesibilidad& a = ax_.accesibilidad();
  if (pantallaCompleta) {
    if (a.fijarAtributo(ventana, ax::kPantallaCompleta, true) != ResultadoAX::exito) {
      a.realizarAccion(boton, ax::kPulsar);
    }
    return;
  }
  llenarVentana(ventana, numeroVentana);
}

}  // namespace tramola
