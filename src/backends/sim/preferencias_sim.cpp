/*
 * Keeps the user's settings in their own layer and tells observers when they change. A write or
 * delete by the program updates the layer, logs and then notifies, so an observer that reads the
 * key back sees the new state. Outside edits skip the log, and loading saved settings skips the
 * notification too.
 */
#include "backends/sim/preferencias_sim.h"

#include "json/valor_json.h"

namespace tramola::sim {

Suscripcion NotificacionesSim::observar(Notificacion n, std::function<void()> manejador) {
  auto nombre = std::string(nombreNotificacion(n));
  bitacora_.anotar(reloj_.t(), "observador", {{"nombre", nombre}, {"alta", true}});
  auto interna = std::make_shared<Suscripcion>(listas_[n].agregar(std::move(manejador)));
  // Wraps the list's own subscription so that the removal is logged as well. It captures this, so
  // the centre must outlive it.
  return Suscripcion([this, interna, nombre] {
    interna->quitar();
    bitacora_.anotar(reloj_.t(), "observador", {{"nombre", nombre}, {"alta", false}});
  });
}

void AlmacenSim::escribir(std::string_view clave, const Valor& valor) {
  capas_.usuario.insert_or_assign(std::string(clave), valor);
  bitacora_.anotar(reloj_.t(), "ajuste", {{"clave", clave}, {"valor", valorAJson(valor)}});
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

// Only the user layer is touched. Deleting a key that is not there still logs and notifies.
void AlmacenSim::borrar(std::string_view clave) {
  if (auto it = capas_.usuario.find(clave); it != capas_.usuario.end()) capas_.usuario.erase(it);
  bitacora_.anotar(reloj_.t(), "ajuste", {{"clave", clave}, {"valor", nullptr}});
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

void AlmacenSim::escribirDesdeFuera(std::string_view clave, const std::optional<Valor>& valor) {
  if (valor) {
    capas_.usuario.insert_or_assign(std::string(clave), *valor);
  } else if (auto it = capas_.usuario.find(clave); it != capas_.usuario.end()) {
    capas_.usuario.erase(it);
  }
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

void AlmacenSim::cargarGuardados(const Diccionario& valores) {
  for (const auto& [k, v] : valores) capas_.usuario.insert_or_assign(k, v);
}

}  // namespace tramola::sim
