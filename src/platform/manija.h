#pragma once

#include <utility>

namespace tramola {

// One platform object shared by the handles that hold it. The backend that made it decides what
// retaining and releasing mean (a reference count of its own, a proxy's).
class ObjetoContado {
 public:
  virtual void retener() noexcept = 0;
  virtual void liberar() noexcept = 0;

 protected:
  ~ObjetoContado() = default;
};

// An opaque, counted handle on a platform object: copying retains, destruction releases, so
// whoever holds one owns one reference. An empty handle stands for no object. `Etiqueta` only
// keeps handles of different kinds (a window, an element of an application's tree) apart.
template <class Etiqueta>
class Manija {
 public:
  Manija() = default;
  // Takes over one reference the backend already counted.
  static Manija adoptar(ObjetoContado* objeto) noexcept {
    Manija m;
    m.objeto_ = objeto;
    return m;
  }
  Manija(const Manija& otra) noexcept : objeto_(otra.objeto_) {
    if (objeto_) objeto_->retener();
  }
  Manija(Manija&& otra) noexcept : objeto_(std::exchange(otra.objeto_, nullptr)) {}
  Manija& operator=(Manija otra) noexcept {
    std::swap(objeto_, otra.objeto_);
    return *this;
  }
  ~Manija() {
    if (objeto_) objeto_->liberar();
  }

  explicit operator bool() const noexcept { return objeto_ != nullptr; }
  ObjetoContado* objeto() const noexcept { return objeto_; }

 private:
  ObjetoContado* objeto_ = nullptr;
};

}  // namespace tramola
