#pragma once

#include "engine/ajustes_motor.h"
#include "platform/cola_principal.h"
#include "platform/multitouch.h"
#include "platform/reloj.h"

namespace tramola {

// Turns contact frames into gestures.
class ReconocedorGestos final : public ReceptorCuadros {
 public:
  ReconocedorGestos(const AjustesMotor& ajustes, const Reloj& reloj, ColaPrincipal& cola)
      : ajustes_(ajustes), reloj_(reloj), cola_(cola) {}

  int alRecibirCuadro(DispositivoMT, const std::byte*, std::int32_t, double) noexcept override {
    return 0;
  }

 private:
  [[maybe_unused]] const AjustesMotor& ajustes_;
  [[maybe_unused]] const Reloj& reloj_;
  [[maybe_unused]] ColaPrincipal& cola_;
};

}  // namespace tramola
