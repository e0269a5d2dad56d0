/*
 * Keeps the simulated applications in a plain list and answers queries by scanning it in order, so
 * the first match wins. agregarApp() links each accessibility tree to its owner before storing it.
 * Opening something only writes to the log, and only when it can succeed.
 */
#include "backends/sim/espacio_trabajo_sim.h"

namespace tramola::sim {
namespace {

void enlazar(const std::vector<NodoAXPtr>& nodos, NodoAX* padre, std::int32_t pid) {
  for (const auto& n : nodos) {
    n->padre = padre;
    n->pid = pid;
    if (n->hijos) enlazar(*n->hijos, n.get(), pid);
  }
}

}  // namespace

// The nodes live on the heap behind shared pointers, so the parent links survive the move into
// `apps`. The returned reference does not outlast the next addition, which may reallocate the
// vector.
AppSim& EspacioTrabajoSim::agregarApp(AppSim a) {
  if (a.menu) enlazar(*a.menu, nullptr, a.app.pid);
  enlazar(a.ventanas, nullptr, a.app.pid);
  apps.push_back(std::move(a));
  return apps.back();
}

const AppSim* EspacioTrabajoSim::app(std::int32_t pid) const {
  for (const auto& a : apps) {
    if (a.app.pid == pid) return &a;
  }
  return nullptr;
}

std::optional<AppEnEjecucion> EspacioTrabajoSim::appDelFrente() const {
  if (!frente) return std::nullopt;
  const AppSim* a = app(*frente);
  // A `frente` whose pid matches no listed application counts as nothing in front.
  if (!a) return std::nullopt;
  return a->app;
}

std::string_view EspacioTrabajoSim::bundleDelFrente() const {
  const AppSim* a = frente ? app(*frente) : nullptr;
  if (!a || !a->app.bundleId) return {};
  return *a->app.bundleId;
}

std::vector<AppEnEjecucion> EspacioTrabajoSim::appsEnEjecucion() const {
  std::vector<AppEnEjecucion> r;
  r.reserve(apps.size());
  for (const auto& a : apps) r.push_back(a.app);
  return r;
}

std::optional<std::string> EspacioTrabajoSim::rutaDeApp(const std::string& bundleId) const {
  for (const auto& a : apps) {
    // An application without a bundle id never matches, and one without a path is passed over in
    // favour of a later one with the same id.
    if (a.app.bundleId == bundleId && a.ruta) return a.ruta;
  }
  return std::nullopt;
}

bool EspacioTrabajoSim::abrirApp(const std::string& bundleId, bool activar) {
  if (!rutaDeApp(bundleId)) return false;
  bitacora_.anotar(reloj_.t(), "abrirApp", {{"bundle", bundleId}, {"activar", activar}});
  return true;
}

bool EspacioTrabajoSim::abrirUrl(const std::string& url) {
  if (!abreUrls) return false;
  bitacora_.anotar(reloj_.t(), "abrir", {{"url", url}});
  return true;
}

}  // namespace tramola::sim
