#include "lid/decision_tapa.h"

#include <algorithm>

namespace tramola {

AccionTapa DecisionTapa::decidir(EntradaTapa e) {
  if (!e.activo) return AccionTapa::normal;
  if (e.tapaCerrada) {
    std::int64_t limite = e.minutosEnchufada;
    if (!e.enchufada) {
      if (e.bateriaMinima > 0 && e.bateria <= e.bateriaMinima) return AccionTapa::dormirYa;
      limite = e.minutosBateria;
    }
    if (limite < 1) return AccionTapa::despierta;
    // The countdown starts at whichever came later: the closing or the last input.
    double t = std::min(e.segundosSinUso, e.segundosDesdeCierre);
    if (t >= static_cast<double>(limite) * 60.0) return AccionTapa::dormirYa;
    return AccionTapa::despierta;
  }
  // Lid open: reproduce the system's own idle sleep, giving way to whoever asks to stay awake.
  if (e.minutosSistema > 0 && e.segundosSinUso >= static_cast<double>(e.minutosSistema) * 60.0 &&
      !e.otraAppPideDespierta) {
    return AccionTapa::dormirYa;
  }
  return AccionTapa::despierta;
}

}  // namespace tramola
