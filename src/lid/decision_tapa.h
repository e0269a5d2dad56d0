#pragma once

#include <cstdint>

#include "lid/accion_tapa.h"

namespace tramola {

// One snapshot of the machine with the user's lid settings. Minutes are minutes, seconds seconds.
struct EntradaTapa {
  bool activo = false;  // the feature is on and a client is connected
  bool tapaCerrada = false;
  bool enchufada = true;
  std::int64_t bateria = 100;      // percent
  double segundosDesdeCierre = 0;  // 0 while the lid is open
  double segundosSinUso = 0;
  std::int64_t minutosBateria = 0;    // 0: no limit
  std::int64_t minutosEnchufada = 0;  // 0: no limit
  std::int64_t bateriaMinima = 0;     // 0: no cut
  std::int64_t minutosSistema = 0;    // 0: the system never idle-sleeps
  bool otraAppPideDespierta = false;

  bool operator==(const EntradaTapa&) const = default;
};

// The lid rule: pure, total, without state.
struct DecisionTapa {
  DecisionTapa() = delete;
  static AccionTapa decidir(EntradaTapa e);
};

}  // namespace tramola
