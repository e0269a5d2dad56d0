#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "accessibility/acceso_ax.h"
#include "platform/geometria.h"
#include "platform/pantallas.h"

namespace tramola {

// Window geometry, windows and screens alike in global coordinates (y down).

// The visible area (without menu bar and Dock) of the first screen that holds the frame's centre,
// or of the primary screen when none does; the frame itself when there are no screens.
Rect marcoDestino(const std::vector<Pantalla>& pantallas, const Rect& marco);
// Close enough to the target to count as filled: under 8 points off in position and under 16 in
// size, every difference strictly.
bool cercano(const Rect& actual, const Rect& destino);
// The left or right half of `destino`. An odd width leaves the middle point uncovered, so that
// both halves keep the same width.
Rect mitadDe(const Rect& destino, bool izquierda);

// The window actions: halves, fill and restore, minimise, and the green button's inverted
// meaning. Main thread only.
class ArregloVentanas {
 public:
  ArregloVentanas(AccesoAX& ax, const Pantallas& pantallas) : ax_(ax), pantallas_(pantallas) {}

  Rect marcoDestino(const Rect& marco) const;
  // The fill toggle: the frame to apply to window `numeroVentana` now at `actual`. Remembers
  // `actual` when leaving an unfilled frame; gives it back, and forgets it, on the way back.
  Rect alternarMarco(std::uint32_t numeroVentana, const Rect& actual, const Rect& destino);
  // Fills the window to its screen's visible area, or restores the frame it had.
  void llenarVentana(const Ventana& ventana, std::uint32_t numeroVentana);
  // Left or right half of the screen for the front window: where applications keep window
  // tiling in their menus, the application's own command when it has one; otherwise by
  // geometry.
  void mitadVentana(bool izquierda);
  void maximizarVentana();
  void minimizarVentana();
  // A click on the green button: full screen when asked for (pressing the button itself when the
  // window refuses), otherwise fill or restore. Owns both handles and releases them.
  void accionBotonVerde(const ElementoAX& boton, const Ventana& ventana,
                        std::uint32_t numeroVentana, bool pantallaCompleta);

  // Frames remembered by the fill toggle, by window number; kept for the life of the process.
  const std::map<std::uint32_t, Rect>& marcosGuardados() const { return marcosGuardados_; }

 private:
  AccesoAX& ax_;
  const Pantallas& pantallas_;
  std::map<std::uint32_t, Rect> marcosGuardados_;
};

}  // namespace tramola
