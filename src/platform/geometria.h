#pragma once

namespace tramola {

struct Punto {
  double x = 0;
  double y = 0;
  bool operator==(const Punto&) const = default;
};

struct Tamano {
  double ancho = 0;
  double alto = 0;
  bool operator==(const Tamano&) const = default;
};

// A rectangle by its origin and size. Which corner the origin is, and which way y grows, depends
// on the coordinate space the caller names.
struct Rect {
  double x = 0;
  double y = 0;
  double ancho = 0;
  double alto = 0;

  Punto origen() const { return {x, y}; }
  Tamano tamano() const { return {ancho, alto}; }
  // Edges included on the origin's side only, as the platform's point-in-rectangle test does.
  bool contiene(Punto p) const { return p.x >= x && p.x < x + ancho && p.y >= y && p.y < y + alto; }
  bool operator==(const Rect&) const = default;
};

}  // namespace tramola
