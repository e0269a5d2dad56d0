#pragma once

#include <optional>
#include <vector>

#include "backends/linux/x11/ventanas_ewmh.h"
#include "platform/pantallas.h"

namespace tramola::linux_ {

// One monitor as RandR lists it, in root coordinates.
struct MonitorX {
  Rect raiz;
  bool primario = false;
};

// The edges a panel keeps for itself, as _NET_WM_STRUT_PARTIAL gives them (a plain
// _NET_WM_STRUT reserves the whole edge): widths from the root window's edges, and the span of
// each along its edge.
struct ReservaX {
  double izquierda = 0, derecha = 0, arriba = 0, abajo = 0;
  double izquierdaDesde = 0, izquierdaHasta = 0, derechaDesde = 0, derechaHasta = 0;
  double arribaDesde = 0, arribaHasta = 0, abajoDesde = 0, abajoHasta = 0;
};
// From the property's 12 (partial) or 4 values; none for another count.
std::optional<ReservaX> reservaDe(const std::vector<long>& valores, Tamano raiz);

// The visible part of each monitor, in root coordinates. With one monitor, or a work area that
// lies within one monitor, the work area (_NET_WORKAREA) cut to each monitor; a work area over
// several monitors says nothing of any one of them, so then each monitor loses what the panels'
// reservations take from it.
std::vector<Rect> visiblesEnRaiz(const std::vector<MonitorX>& monitores,
                                 const std::optional<Rect>& areaTrabajo,
                                 const std::vector<ReservaX>& reservas, Tamano raiz);

// The screens of an X display: RandR 1.5 monitors (those made with `xrandr --setmonitor`
// included), the primary one first, each with its visible part, in root coordinates, which are
// the global ones on X11. The main screen is the one that holds the centre of the active window.
// Read afresh on every call: monitors and panels come and go. Main thread only.
class PantallasX11 final : public Pantallas {
 public:
  explicit PantallasX11(const VentanasEwmh& ventanas) : ventanas_(ventanas) {}

  std::vector<Pantalla> pantallas() const override;
  std::optional<Pantalla> pantallaPrincipal() const override;

  // The monitors in root coordinates, the primary one first; the root window as the one monitor
  // when RandR gives none.
  std::vector<MonitorX> monitores() const;

 private:
  std::vector<Pantalla> pantallasCon(const std::vector<MonitorX>& monitores) const;

  const VentanasEwmh& ventanas_;
};

}  // namespace tramola::linux_
