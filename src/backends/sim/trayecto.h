#pragma once

#include <cstddef>
#include <vector>

#include "platform/eventos.h"

namespace tramola::sim {

// Fingers sliding in a straight line across the trackpad, from `desde` to `hasta` over
// `duracion`, one frame every 1/hz from t0: with n = round(duracion × hz), frame k (0 … n) comes
// at t0 + k/hz with each finger at desde + (hasta − desde) × k/n. Frames are worked out when asked
// for, so a long slide costs no more memory than a short one.
class Trayecto {
 public:
  // `desde` and `hasta` hold the same number of fingers.
  Trayecto(double t0, std::vector<Punto> desde, std::vector<Punto> hasta, double duracion,
           double hz);

  // The n of a slide, for bounding it before one is made.
  static double intervalos(double duracion, double hz);

  std::size_t cuadros() const { return intervalos_ + 1; }
  // When frame k comes; also defined past the last frame (k = n + 1 is one period after it).
  double tiempo(std::size_t k) const;
  // Where the fingers are in frame k, written over `dedos`.
  void dedos(std::size_t k, std::vector<Punto>& dedos) const;

 private:
  double t0_;
  std::vector<Punto> desde_;
  std::vector<Punto> hasta_;
  double hz_;
  std::size_t intervalos_;
};

}  // namespace tramola::sim
