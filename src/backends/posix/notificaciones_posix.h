#pragma once

#include <map>

#include "platform/notificaciones.h"
#include "platform/observable.h"

namespace tramola::posix {

// In-process notifications, delivered synchronously on the posting thread. Main thread only.
class NotificacionesPosix final : public CentroNotificaciones {
 public:
  Suscripcion observar(Notificacion n, std::function<void()> manejador) override {
    return listas_[n].agregar(std::move(manejador));
  }
  void publicar(Notificacion n) override {
    if (auto it = listas_.find(n); it != listas_.end()) it->second.notificar();
  }

 private:
  std::map<Notificacion, ListaObservadores> listas_;
};

}  // namespace tramola::posix
