#pragma once

#include <memory>
#include <utility>

#include "platform/cola_principal.h"

namespace tramola {

// Ties tasks queued for later to the life of the object that queued them: a task that falls due
// after its owner is gone does nothing. Make it the owner's last member, so that it goes first.
class Vigencia {
 public:
  Vigencia() = default;
  Vigencia(const Vigencia&) = delete;
  Vigencia& operator=(const Vigencia&) = delete;

  // `tarea`, which will run only while this object lives. Run it on the main queue only.
  Tarea mientrasViva(Tarea tarea) const {
    return [vivo = std::weak_ptr<const char>(vivo_), t = std::move(tarea)] {
      if (vivo.lock()) t();
    };
  }

 private:
  std::shared_ptr<const char> vivo_ = std::make_shared<const char>(0);
};

}  // namespace tramola
