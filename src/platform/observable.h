#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/suscripcion.h"

namespace tramola {

// Observer list shared by the notification centres and the observable models. Observers may
// subscribe or unsubscribe from inside a notification; those removed are not called afterwards.
class ListaObservadores {
 public:
  ListaObservadores() : estado_(std::make_shared<Estado>()) {}

  Suscripcion agregar(std::function<void()> f) {
    auto id = estado_->siguiente++;
    estado_->observadores.emplace(id, std::move(f));
    std::weak_ptr<Estado> debil = estado_;
    return Suscripcion([debil, id] {
      if (auto e = debil.lock()) e->observadores.erase(id);
    });
  }

  void notificar() const {
    std::vector<std::uint64_t> ids;
    ids.reserve(estado_->observadores.size());
    for (const auto& [id, f] : estado_->observadores) ids.push_back(id);
    for (auto id : ids) {
      auto it = estado_->observadores.find(id);
      if (it == estado_->observadores.end()) continue;
      auto f = it->second;  // a copy: the observer may remove itself while running
      f();
    }
  }

  std::size_t cantidad() const { return estado_->observadores.size(); }

 private:
  struct Estado {
    std::uint64_t siguiente = 1;
    std::map<std::uint64_t, std::function<void()>> observadores;
  };
  std::shared_ptr<Estado> estado_;
};

// Base of every observable model: views subscribe and hear of every real change.
class Observable {
 public:
  Suscripcion suscribir(std::function<void()> alCambiar) {
    return observadores_.agregar(std::move(alCambiar));
  }

 protected:
  void notificarCambio() const { observadores_.notificar(); }

 private:
  ListaObservadores observadores_;
};

}  // namespace tramola
