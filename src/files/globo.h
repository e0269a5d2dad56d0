#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/vigencia.h"
#include "platform/cola_principal.h"
#include "platform/geometria.h"
#include "platform/panel_aviso.h"
#include "platform/pantallas.h"

namespace tramola {

inline constexpr double kAnchoMaximoGlobo = 420;
inline constexpr double kMargenLateralGlobo = 18;  // each side
inline constexpr double kAltoGloboConDetalle = 54;
inline constexpr double kAltoGloboSinDetalle = 38;
inline constexpr double kAlturaGlobo = 90;  // above the bottom of the visible frame
inline constexpr double kSegundosGloboVisible = 1.8;
inline constexpr double kSegundosFundidoGlobo = 0.3;

// The bubble's size: as wide as the wider label plus the side margins, up to 420 (the detail is
// measured even when empty); taller when it has a detail.
Tamano tamanoGlobo(const MedidorTexto& medidor, std::string_view titulo, std::string_view detalle);
// Where a bubble of `tamano` sits: centred on the visible frame, its bottom edge 90 points above
// the frame's; on a frame of zeros without a screen.
Rect marcoGlobo(const std::optional<Pantalla>& pantalla, Tamano tamano);

// The notice bubble: one at a time, near the bottom of the main screen, visible for 1.8 s and then
// fading out over 0.3 s. A new bubble replaces the current one at once, whatever its phase.
// Main thread only, the delayed fade and its completion included.
class Globo {
 public:
  Globo(PanelesAviso& paneles, const MedidorTexto& medidor, const Pantallas& pantallas,
        ColaPrincipal& cola)
      : paneles_(paneles), medidor_(medidor), pantallas_(pantallas), cola_(cola) {}
  Globo(const Globo&) = delete;
  Globo& operator=(const Globo&) = delete;

  void mostrarGlobo(std::string_view titulo, std::optional<std::string_view> detalle = {});

 private:
  void fundir(const std::shared_ptr<PanelAviso>& panel);

  PanelesAviso& paneles_;
  const MedidorTexto& medidor_;
  const Pantallas& pantallas_;
  ColaPrincipal& cola_;
  std::shared_ptr<PanelAviso> globoActual_;
  Vigencia vigencia_;
};

}  // namespace tramola
