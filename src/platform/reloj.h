#pragma once

namespace tramola {

// Seconds between the Unix epoch and 2001-01-01T00:00:00Z, the platform's reference date.
inline constexpr double kSegundos1970a2001 = 978307200.0;

class Reloj {
 public:
  virtual ~Reloj() = default;
  // Wall-clock seconds since 2001-01-01 UTC.
  virtual double ahora() const = 0;
  // Monotonic seconds from an arbitrary origin.
  virtual double monotonico() const = 0;
};

}  // namespace tramola
