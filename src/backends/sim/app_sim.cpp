/*
 * Finds an element by id, depth first and parents before children, trying the menu items before
 * the windows; the pointer returned is not an owning one.
 */
#include "backends/sim/app_sim.h"

namespace tramola::sim {
namespace {

NodoAX* buscarEn(const std::vector<NodoAXPtr>& nodos, std::string_view id) {
  for (const auto& n : nodos) {
    if (n->id == id) return n.get();
    if (n->hijos) {
      if (auto* r = buscarEn(*n->hijos, id)) return r;
    }
  }
  return nullptr;
}

}  // namespace

NodoAX* AppSim::buscar(std::string_view id) const {
  if (menu) {
    if (auto* r = buscarEn(*menu, id)) return r;
  }
  return buscarEn(ventanas, id);
}

}  // namespace tramola::sim
