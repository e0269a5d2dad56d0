#include "engine/despachador.h"

#include <memory>

namespace tramola {

void Despachador::despacharAccion(Accion accion) {
  auto a = std::make_shared<Accion>(std::move(accion));
  cola_.publicar([this, a] {
    if (observador_) observador_(*a);
    if (a->ejecutar) a->ejecutar();
  });
}

}  // namespace tramola
