#include "files/globo.h"

#include <algorithm>
#include <string>

namespace tramola {

Tamano tamanoGlobo(const MedidorTexto& medidor, std::string_view titulo, std::string_view detalle) {
  double natural = std::max(medidor.anchoNatural(titulo, kFuenteTituloAviso),
                            medidor.anchoNatural(detalle, kFuenteDetalleAviso));
  // Labels 200 and 150 wide give 200 + 36 = 236; a 400 one would need 436 and is held to 420.
  return {std::min(kAnchoMaximoGlobo, natural + 2 * kMargenLateralGlobo),
          detalle.empty() ? kAltoGloboSinDetalle : kAltoGloboConDetalle};
}

Rect marcoGlobo(const std::optional<Pantalla>& pantalla, Tamano tamano) {
  Rect v = pantalla ? pantalla->visible : Rect{};
  return {v.x + v.ancho * 0.5 - tamano.ancho * 0.5, v.y + v.alto - kAlturaGlobo - tamano.alto,
          tamano.ancho, tamano.alto};
}

void Globo::mostrarGlobo(std::string_view titulo, std::optional<std::string_view> detalle) {
  if (globoActual_) globoActual_->ordenarFuera();
  std::string_view d = detalle.value_or("");
  Tamano t = tamanoGlobo(medidor_, titulo, d);
  auto panel = paneles_.crearPanel(ContenidoAviso{std::string(titulo), std::string(d)},
                                   marcoGlobo(pantallas_.pantallaPrincipal(), t));
  if (panel) {
    panel->fijarAlfa(1);
    panel->ordenarAlFrente();
  }
  // Replacing the reference releases the previous panel. The pending fade holds no reference: a
  // task still waiting when the application ends must not keep a window past its toolkit.
  globoActual_ = panel;
  if (!panel) return;
  cola_.publicarTras(kSegundosGloboVisible,
                     vigencia_.mientrasViva([this, debil = std::weak_ptr<PanelAviso>(panel)] {
                       if (auto p = debil.lock()) fundir(p);
                     }));
}

void Globo::fundir(const std::shared_ptr<PanelAviso>& panel) {
  if (panel != globoActual_) return;
  panel->animarAlfa(0, kSegundosFundidoGlobo,
                    vigencia_.mientrasViva([this, debil = std::weak_ptr<PanelAviso>(panel)] {
                      auto p = debil.lock();
                      if (!p || p != globoActual_) return;
                      p->ordenarFuera();
                      globoActual_.reset();
                    }));
}

}  // namespace tramola
