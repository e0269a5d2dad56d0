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
  // Size has the wider margin: a window that settles 12 points short of the target height still
  // counts as filled, while one 8 points off in position does not.
  return std::abs(actual.x - destino.x) < kCercaniaPosicion &&
         std::abs(actual.y - destino.y) < kCercaniaPosicion &&
         std::abs(actual.ancho - destino.ancho) < kCercaniaTamano &&
         std::abs(actual.alto - destino.alto) < kCercaniaTamano;
}

Rect mitadDe(const Rect& destino, bool izquierda) {
  // A width of 1001 gives halves of 500; the right one starts at x + 501, so it stays flush with
  // the right edge.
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
      // Forgetting the frame here makes the next fill store a fresh one.
      marcosGuardados_.erase(it);
      return guardado;
    }
    // Already filled but with nothing remembered: the window simply stays on the target.
    return destino;
  }
  // Overwrites an older entry, which remains when a filled window was moved away by hand instead
  // of being restored through the toggle.
  marcosGuardados_.insert_or_assign(numeroVentana, actual);
  return destino;
}

void ArregloVentanas::llenarVentana(const Ventana& ventana, std::uint32_t numeroVentana) {
  Ventanas& v = ax_.ventanas();
  auto actual = v.marco(ventana);
  if (!actual) return;
  // The window manager may refuse the frame; there is nothing better to do then.
  v.fijarMarco(ventana, alternarMarco(numeroVentana, *actual, marcoDestino(*actual)));
}

void ArregloVentanas::mitadVentana(bool izquierda) {
  auto f = ax_.ventanaEnfocada();
  if (!f.ventana) return;
  if (ax_.accesibilidad().mosaicoEnMenus() &&
      (ax_.pulsarItemMenu(f.pid, izquierda ? "_tileLeft:" : "_tileRight:") ||
       ax_.pulsarItemMenu(f.pid, izquierda ? "_zoomLeft:" : "_zoomRight:"))) {
    return;
  }
  Ventanas& v = ax_.ventanas();
  auto actual = v.marco(f.ventana);
  if (!actual) return;
  v.fijarMarco(f.ventana, mitadDe(marcoDestino(*actual), izquierda));
}

void ArregloVentanas::maximizarVentana() {
  auto f = ax_.ventanaEnfocada();
  if (!f.ventana) return;
  llenarVentana(f.ventana, f.numero);
}

void ArregloVentanas::minimizarVentana() {
  auto f = ax_.ventanaEnfocada();
  if (!f.ventana) return;
  ax_.ventanas().minimizar(f.ventana);
}

void ArregloVentanas::accionBotonVerde(const ElementoAX& boton, const Ventana& ventana,
                                       std::uint32_t numeroVentana, bool pantallaCompleta) {
  if (pantallaCompleta) {
    if (!ax_.ventanas().fijarPantallaCompleta(ventana, true)) ax_.accesibilidad().pulsar(boton);
    return;
  }
  llenarVentana(ventana, numeroVentana);
}

}  // namespace tramola
