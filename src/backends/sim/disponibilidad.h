#pragma once

#include <optional>

namespace tramola::sim {

// When a facility becomes available: never, or from a virtual time on.
struct Disponibilidad {
  std::optional<double> desde = 0.0;
  bool en(double t) const { return desde && t >= *desde; }
};

}  // namespace tramola::sim
