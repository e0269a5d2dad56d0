/*
 * Adapts the platform's opaque `Ventana` handles to X window ids and passes the work on to
 * `ewmh_`. A handle wraps just the id, so it may outlive its window; each operation unwraps it
 * with `idDe` and fails on 0.
 */
#include "backends/linux/x11/ventanas_x11.h"

#include "backends/linux/objeto_contado_linux.h"

namespace tramola::linux_ {
namespace {

class ObjetoVentana final : public ObjetoContadoLinux {
 public:
  ObjetoVentana(VentanaX x, std::shared_ptr<int> vivas)
      : ObjetoContadoLinux(std::move(vivas)), x(x) {}
  const VentanaX x;
};

}  // namespace

Ventana VentanasX11::ventana(VentanaX x) {
  return Ventana::adoptar(new ObjetoVentana(x, vivas_));
}

VentanaX VentanasX11::idDe(const Ventana& v) {
  // A null object or one of another class gives 0, which the callers treat as no window.
  auto* o = dynamic_cast<ObjetoVentana*>(v.objeto());
  return o ? o->x : 0;
}

VentanaAlFrente VentanasX11::alFrente() {
  VentanaAlFrente r;
  VentanaX activa = ewmh_.activa();
  // A window that went meanwhile answers nothing later on: asking first would cost a round trip.
  if (activa == 0) return r;
  r.ventana = ventana(activa);
  r.pid = ewmh_.pid(activa);
  r.numero = static_cast<std::uint32_t>(activa);
  r.dialogo = ewmh_.tipo(activa) == TipoVentanaX::dialogo;
  auto e = ewmh_.estado(activa);
  // If the window vanished since `activa`, there is no state and it counts as not modal.
  r.modal = e && e->modal;
  return r;
}

std::optional<std::string> VentanasX11::titulo(const Ventana& v) {
  VentanaX x = idDe(v);
  if (x == 0) return std::nullopt;
  return ewmh_.titulo(x);
}

std::optional<Rect> VentanasX11::marco(const Ventana& v) {
  // No check for 0 here: `ewmh_.marco` makes it itself.
  return ewmh_.marco(idDe(v));
}

bool VentanasX11::fijarMarco(const Ventana& v, const Rect& marco) {
  VentanaX x = idDe(v);
  // Empty sizes are refused here, because `moverRedimensionar` would raise them to 1.
  if (x == 0 || marco.ancho <= 0 || marco.alto <= 0) return false;
  return ewmh_.moverRedimensionar(x, marco.origen(), marco.tamano());
}

bool VentanasX11::minimizar(const Ventana& v) {
  VentanaX x = idDe(v);
  return x != 0 && ewmh_.iconificar(x);
}

bool VentanasX11::fijarPantallaCompleta(const Ventana& v, bool si) {
  VentanaX x = idDe(v);
  return x != 0 && ewmh_.fijarPantallaCompleta(x, si);
}

}  // namespace tramola::linux_
