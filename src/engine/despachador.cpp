/*
 * Wraps an action in one main-queue task: observer first, then the work, if set.
 */
#include "engine/despachador.h"

namespace tramola {

void Despachador::despacharAccion(Accion accion) {
  cola_.publicar([this, a = std::move(accion)] {
    if (observador_) observador_(a);
    if (a.ejecutar) a.ejecutar();
  });
}

}  // namespace tramola
