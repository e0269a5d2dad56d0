#include "engine/manejo_taps.h"

#include <cmath>
#include <string>

#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

// Option may be held: it asks for full screen.
constexpr Modificadores kModificadoresQueDejanPasar = kSuper | kCtrl | kMayus;
constexpr double kAlfaMinimo = 0.01;
// The title-bar band, from a window's top-left corner, that holds the window buttons.
constexpr double kBandaXMin = 20;
constexpr double kBandaXMax = 120;
constexpr double kBandaYMax = 70;

}  // namespace

Veredicto ManejoTaps::alEventoActivo(std::uint32_t tipo, const Evento& e) {
  namespace te = tipo_evento;
  switch (tipo) {
    case te::kGesto:
    case te::kAumento:
    case te::kDeslizamiento:
      return gestoDelSistema();
    case te::kRueda:
      return rueda(e);
    case te::kIzquierdoAbajo:
      return presionIzquierda(e);
    case te::kIzquierdoArriba:
      return soltarIzquierda(e);
    case te::kTeclaAbajo:
      return decidirTecla(tipo, e) ? Veredicto::tragar : Veredicto::pasar;
    default:
      return Veredicto::pasar;
  }
}

// Three fingers still down let a system swipe through and four hold it back; `rueda` is stricter
// and holds scrolling from three.
Veredicto ManejoTaps::gestoDelSistema() const {
  if (reconocedor_.dedosActuales() > 3) return Veredicto::tragar;
  if (reloj_.ahora() - reconocedor_.ultimoLevantamiento() < kRetencionTrasToque)
    return Veredicto::tragar;
  return Veredicto::pasar;
}

Veredicto ManejoTaps::rueda(const Evento& e) const {
  if (reconocedor_.dedosActuales() > 2) return Veredicto::tragar;
  double desde = reloj_.ahora() - reconocedor_.ultimoLevantamiento();
  if (desde < kRetencionTrasToque) return Veredicto::tragar;
  // A momentum event 1 s after the lift is swallowed, while an ordinary scroll at that moment
  // passes.
  if (e.faseMomentum != 0 && desde < kRetencionMomentum) return Veredicto::tragar;
  return Veredicto::pasar;
}

bool ManejoTaps::decidirTecla(std::uint32_t tipo, const Evento& e) {
  // A media key is no key typed with Super: it clears the lone Super only when a rule takes it.
  if (tipo == tipo_evento::kTeclaAbajo && !esTeclaMultimedia(e.tecla)) armadoDock_ = false;
  DecisionTecla d = tramola::decidirTecla(tipo, e, ajustes_, reglas_);
  if (!d.tomada) return false;
  armadoDock_ = false;
  if (d.accion != AccionTecla::ninguna) {
    despachador_.despacharAccion(reglas_.accionTecla(d.accion, d.argumento));
  }
  return true;
}

Veredicto ManejoTaps::presionIzquierda(const Evento& e) {
  clickVerdePendiente_.reset();
  if (!ajustes_.botonVerdeInvertido() || e.datosUsuario == kMarcaPropia ||
      (e.modificadores & kModificadoresQueDejanPasar) != 0) {
    return Veredicto::pasar;
  }
  auto click = botonVerdeEn(e.ubicacion, (e.modificadores & kAlt) != 0);
  if (!click) return Veredicto::pasar;
  clickVerdePendiente_ = std::move(click);
  return Veredicto::tragar;
}

std::optional<ClickVerdePendiente> ManejoTaps::botonVerdeEn(Punto p, bool conOption) {
  // The cheap test first: only a press in a window's button band is worth asking about.
  auto ventanas = lista_.ventanasEnPantalla();
  if (!ventanas) return std::nullopt;
  const InfoVentana* hallada = nullptr;
  for (const auto& v : *ventanas) {
    if (v.limites.contiene(p) && v.alfa > kAlfaMinimo && v.capa == 0) {
      hallada = &v;
      break;
    }
  }
  if (!hallada) return std::nullopt;
  double dx = p.x - hallada->limites.x;
  double dy = p.y - hallada->limites.y;
  if (dx < kBandaXMin || dx > kBandaXMax || dy < 0 || dy > kBandaYMax) return std::nullopt;

  auto b = ax_.botonVentanaEn(p, kEsperaBotonVerde);
  if (!b || !b->habilitado || !b->ventana || b->ventanaEnPantallaCompleta) return std::nullopt;
  if (conOption && b->tipo == BotonVentana::Tipo::zoom) return std::nullopt;
  return ClickVerdePendiente{
      std::move(b->boton), std::move(b->ventana), hallada->numero, conOption, p.x, p.y};
}

// The release is swallowed only if its press was, so an application never sees half a click.
Veredicto ManejoTaps::soltarIzquierda(const Evento& e) {
  if (!clickVerdePendiente_) return Veredicto::pasar;
  // The pending click is moved out and cleared before anything else, so a dragged release also
  // leaves no state behind.
  ClickVerdePendiente click = std::move(*clickVerdePendiente_);
  clickVerdePendiente_.reset();
  // A press dragged away is no click; the window never saw the press, so the release goes too.
  if (std::abs(e.ubicacion.x - click.x) >= kDesvioClickVerde ||
      std::abs(e.ubicacion.y - click.y) >= kDesvioClickVerde) {
    return Veredicto::tragar;
  }
  despachador_.despacharAccion(reglas_.accionBotonVerde(
      std::move(click.boton), std::move(click.ventana), click.numeroVentana, click.conOption));
  return Veredicto::tragar;
}

void ManejoTaps::alEventoEscucha(std::uint32_t tipo, const Evento& e) {
  if (tipo == tipo_evento::kModificadores) {
    cambioModificadores(e);
  } else {
    // Anything but a modifier change between Command down and up means it was not a lone tap.
    armadoDock_ = false;
  }
}

void ManejoTaps::cambioModificadores(const Evento& e) {
  // Tramola's own modifier keys (let up and pressed again around a key it types where the
  // platform cannot type past a held one) are none of the user's: they neither arm nor fire.
  if (e.datosUsuario == kMarcaPropia) return;
  const bool super = e.tecla == KEY_LEFTMETA || e.tecla == KEY_RIGHTMETA;
  const Modificadores m = e.modificadores & kModificadoresConFn;
  if (super && m == kSuper) {
    armadoDock_ = ajustes_.toqueCommandDock();
    tiempoCommand_ = e.tiempo;
    return;
  }
  bool estabaArmado = armadoDock_;
  armadoDock_ = false;
  // Timed by the events themselves: a release handled late (a busy main queue) is still as quick
  // as the hand was.
  if (super && m == 0 && estabaArmado && e.tiempo - tiempoCommand_ <= kToqueCommandMaximo) {
    despachador_.despacharAccion(reglas_.accionTecla(AccionTecla::mostrarDock, {}));
  }
}

}  // namespace tramola
