#pragma once

#include <functional>
#include <utility>

namespace tramola {

// Move-only handle that undoes a registration (an observer, a timer, a subscription) when it is
// dropped or when quitar() is called. An empty handle does nothing.
class Suscripcion {
 public:
  Suscripcion() = default;
  explicit Suscripcion(std::function<void()> quitar) : quitar_(std::move(quitar)) {}
  Suscripcion(Suscripcion&& o) noexcept : quitar_(std::exchange(o.quitar_, nullptr)) {}
  Suscripcion& operator=(Suscripcion&& o) noexcept {
    if (this != &o) {
      quitar();
      quitar_ = std::exchange(o.quitar_, nullptr);
    }
    return *this;
  }
  Suscripcion(const Suscripcion&) = delete;
  Suscripcion& operator=(const Suscripcion&) = delete;
  ~Suscripcion() { quitar(); }

  void quitar() {
    if (auto f = std::exchange(quitar_, nullptr)) f();
  }
  explicit operator bool() const { return static_cast<bool>(quitar_); }

 private:
  std::function<void()> quitar_;
};

}  // namespace tramola
