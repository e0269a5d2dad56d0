/*
 * Computes any frame of a slide directly from its index, from the two end positions and an
 * interval count fixed at construction.
 */
#include "backends/sim/trayecto.h"

#include <cassert>
#include <cmath>

namespace tramola::sim {

Trayecto::Trayecto(double t0, std::vector<Punto> desde, std::vector<Punto> hasta, double duracion,
                   double hz)
    : t0_(t0),
      desde_(std::move(desde)),
      hasta_(std::move(hasta)),
      hz_(hz),
      intervalos_(static_cast<std::size_t>(intervalos(duracion, hz))) {
  assert(desde_.size() == hasta_.size());
}

double Trayecto::intervalos(double duracion, double hz) {
  return std::round(duracion * hz);
}

double Trayecto::tiempo(std::size_t k) const {
  // The last frame can miss the requested duration: 0.26 s at 10 Hz rounds to 3 intervals and ends
  // at t0 + 0.3.
  return t0_ + static_cast<double>(k) / hz_;
}

void Trayecto::dedos(std::size_t k, std::vector<Punto>& dedos) const {
  // A slide of no intervals has one frame, at the end position. With 4 intervals, frame 1 has f =
  // 0.25, so x going from 10 to 30 is at 15.
  double f = intervalos_ == 0 ? 1.0 : static_cast<double>(k) / static_cast<double>(intervalos_);
  dedos.resize(desde_.size());
  for (std::size_t i = 0; i < dedos.size(); ++i) {
    dedos[i] = {desde_[i].x + (hasta_[i].x - desde_[i].x) * f,
                desde_[i].y + (hasta_[i].y - desde_[i].y) * f};
  }
}

}  // namespace tramola::sim
