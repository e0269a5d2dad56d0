/*
 * Works out, from the window system's root properties and the monitor list, which rectangle of
 * each monitor windows may use. monitores() always yields at least one entry, pantallasCon()
 * collects the work area and, with several monitors, the panels' struts, and visiblesEnRaiz()
 * combines them without touching the display. Results are matched by index from start to end, so
 * the order of the monitor list must stay the same between steps. Nothing is cached between calls.
 */
#include "backends/linux/x11/pantallas_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace tramola::linux_ {
namespace {

// Shared edges count as inside, so a work area equal to the whole monitor passes.
bool dentro(const Rect& interior, const Rect& exterior) {
  return interior.x >= exterior.x && interior.y >= exterior.y &&
         interior.x + interior.ancho <= exterior.x + exterior.ancho &&
         interior.y + interior.alto <= exterior.y + exterior.alto;
}

std::optional<Rect> interseccion(const Rect& a, const Rect& b) {
  double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  double x1 = std::min(a.x + a.ancho, b.x + b.ancho), y1 = std::min(a.y + a.alto, b.y + b.alto);
  // Rectangles that merely touch have no common area and give none.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Whether [desde, hasta] (a strut's span, both ends in) meets [inicio, inicio + largo).
bool cruza(double desde, double hasta, double inicio, double largo) {
  // A strut over 0 to 1919 misses a monitor that starts at 1920, since 1919 >= 1920 is false.
  return desde < inicio + largo && hasta >= inicio;
}

// Each strut is tested against the untouched monitor `v`, so the order of the struts does not
// matter and the deepest one on each side wins.
Rect sinReservas(Rect v, const std::vector<ReservaX>& reservas, Tamano raiz) {
  double izq = v.x, der = v.x + v.ancho, arr = v.y, aba = v.y + v.alto;
  for (const auto& r : reservas) {
    if (r.izquierda > 0 && v.x < r.izquierda &&
        cruza(r.izquierdaDesde, r.izquierdaHasta, v.y, v.alto)) {
      // A left strut of 1970 moves the edge of a monitor starting at 1920 to 1970. For one
      // spanning 0 to 1920 it would pass the right edge, which the last check catches.
      izq = std::max(izq, r.izquierda);
    }
    if (r.derecha > 0 && v.x + v.ancho > raiz.ancho - r.derecha &&
        cruza(r.derechaDesde, r.derechaHasta, v.y, v.alto)) {
      der = std::min(der, raiz.ancho - r.derecha);
    }
    if (r.arriba > 0 && v.y < r.arriba && cruza(r.arribaDesde, r.arribaHasta, v.x, v.ancho)) {
      arr = std::max(arr, r.arriba);
    }
    if (r.abajo > 0 && v.y + v.alto > raiz.alto - r.abajo &&
        cruza(r.abajoDesde, r.abajoHasta, v.x, v.ancho)) {
      // With a root 1080 high and a strut of 40 at the bottom, the lower edge becomes 1040.
      aba = std::min(aba, raiz.alto - r.abajo);
    }
  }
  // A panel wider than the monitor leaves it as it was, not turned inside out.
  if (der <= izq || aba <= arr) return v;
  return Rect{izq, arr, der - izq, aba - arr};
}

}  // namespace

std::optional<ReservaX> reservaDe(const std::vector<long>& v, Tamano raiz) {
  auto d = [&](std::size_t i) { return static_cast<double>(v[i]); };
  if (v.size() >= 12) {
    return ReservaX{d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9), d(10), d(11)};
  }
  if (v.size() == 4) {
    // The spans include both ends, so a whole edge of a root 1080 high runs from 0 to 1079.
    double y = raiz.alto - 1, x = raiz.ancho - 1;
    return ReservaX{d(0), d(1), d(2), d(3), 0, y, 0, y, 0, x, 0, x};
  }
  return std::nullopt;
}

std::vector<Rect> visiblesEnRaiz(const std::vector<MonitorX>& monitores,
                                 const std::optional<Rect>& areaTrabajo,
                                 const std::vector<ReservaX>& reservas, Tamano raiz) {
  bool areaDeUno =
      areaTrabajo &&
      (monitores.size() == 1 || std::any_of(monitores.begin(), monitores.end(),
                                            [&](auto& m) { return dentro(*areaTrabajo, m.raiz); }));
  std::vector<Rect> r;
  for (const auto& m : monitores) {
    if (areaDeUno) {
      // A monitor that the work area does not reach keeps its full bounds instead of vanishing
      // from the list.
      r.push_back(interseccion(m.raiz, *areaTrabajo).value_or(m.raiz));
    } else {
      r.push_back(sinReservas(m.raiz, reservas, raiz));
    }
  }
  return r;
}

std::vector<MonitorX> PantallasX11::monitores() const {
  Display* dpy = ventanas_.conexion().pantalla();
  Tamano raiz = ventanas_.tamanoRaiz();
  std::vector<MonitorX> r;
  int evento = 0, error = 0, mayor = 0, menor = 0;
  // XRRGetMonitors needs RandR 1.5; the checks run in this order so that nothing is asked over a
  // lost connection.
  if (!ventanas_.conexion().perdida() && XRRQueryExtension(dpy, &evento, &error) &&
      XRRQueryVersion(dpy, &mayor, &menor) && (mayor > 1 || (mayor == 1 && menor >= 5))) {
    int n = 0;
    XRRMonitorInfo* m = XRRGetMonitors(dpy, ventanas_.raiz(), True, &n);
    for (int i = 0; i < n; ++i) {
      MonitorX mx{{static_cast<double>(m[i].x), static_cast<double>(m[i].y),
                   static_cast<double>(m[i].width), static_cast<double>(m[i].height)},
                  m[i].primary != 0};
      if (mx.primario) {
        r.insert(r.begin(), mx);
      } else {
        r.push_back(mx);
      }
    }
    if (m) XRRFreeMonitors(m);
  }
  // pantallaPrincipal() takes the front of the list, so it must not be empty.
  if (r.empty()) r.push_back({{0, 0, raiz.ancho, raiz.alto}, true});
  return r;
}

std::vector<Pantalla> PantallasX11::pantallasCon(const std::vector<MonitorX>& monitores) const {
  Tamano raiz = ventanas_.tamanoRaiz();
  std::optional<Rect> area;
  if (auto w = ventanas_.cardinales(ventanas_.raiz(), "_NET_WORKAREA"); w && w->size() >= 4) {
    // Four values per desktop; the current desktop's.
    std::size_t i = 0;
    if (auto actual = ventanas_.cardinales(ventanas_.raiz(), "_NET_CURRENT_DESKTOP");
        actual && !actual->empty() && static_cast<std::size_t>((*actual)[0]) * 4 + 4 <= w->size()) {
      // Desktop 2 with 12 values reads the values 8 to 11; without a current desktop the first
      // four are used.
      i = static_cast<std::size_t>((*actual)[0]) * 4;
    }
    auto d = [&](std::size_t k) { return static_cast<double>((*w)[i + k]); };
    area = Rect{d(0), d(1), d(2), d(3)};
  }
  std::vector<ReservaX> reservas;
  // With a single monitor visiblesEnRaiz() uses the work area whenever there is one, so the
  // windows are not asked for struts.
  if (monitores.size() > 1) {
    for (VentanaX v : ventanas_.pila()) {
      auto valores = ventanas_.cardinales(v, "_NET_WM_STRUT_PARTIAL");
      if (!valores) valores = ventanas_.cardinales(v, "_NET_WM_STRUT");
      if (!valores) continue;
      if (auto r = reservaDe(*valores, raiz)) reservas.push_back(*r);
    }
  }
  auto visibles = visiblesEnRaiz(monitores, area, reservas, raiz);
  std::vector<Pantalla> r;
  for (std::size_t i = 0; i < monitores.size(); ++i) r.push_back({monitores[i].raiz, visibles[i]});
  return r;
}

std::vector<Pantalla> PantallasX11::pantallas() const {
  return pantallasCon(monitores());
}

std::optional<Pantalla> PantallasX11::pantallaPrincipal() const {
  // Read once and passed on, so that `m` and `todas` share their indices.
  auto m = monitores();
  auto todas = pantallasCon(m);
  if (auto marco = ventanas_.marco(ventanas_.activa())) {
    Punto centro{marco->x + marco->ancho / 2, marco->y + marco->alto / 2};
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (m[i].raiz.contiene(centro)) return todas[i];
    }
  }
  // No active window, or one whose centre lies on no monitor: the first in the list, which is the
  // primary one if RandR names any.
  return todas.front();
}

}  // namespace tramola::linux_
