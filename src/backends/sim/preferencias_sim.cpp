#include "backends/sim/preferencias_sim.h"

#include "json/valor_json.h"

namespace tramola::sim {

Suscripcion NotificacionesSim::observar(Notificacion n, std::function<void()> manejador) {
  auto nombre = std::string(nombreNotificacion(n));
  bitacora_.anotar(reloj_.t(), "observador", {{"nombre", nombre}, {"alta", true}});
  auto interna = std::make_shared<Suscripcion>(listas_[n].agregar(std::move(manejador)));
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

void RegistroSim::escribir(std::string_view linea) {
  bitacora_.anotar(reloj_.t(), "log", {{"texto", linea}});
}

std::vector<std::string> RegistroSim::lineas() const {
  std::vector<std::string> r;
  for (const auto& e : bitacora_.efectos("log")) r.push_back(e.campos["texto"].get<std::string>());
  return r;
}

NotificadorDock* DockSim::buscarNotificador() {
  ++busquedas_;
  return disponibilidad.en(reloj_.t()) ? static_cast<NotificadorDock*>(this) : nullptr;
}

void DockSim::enviar(std::string_view notificacion, int argumento) {
  bitacora_.anotar(reloj_.t(), "dock", {{"notificacion", notificacion}, {"argumento", argumento}});
}

std::optional<Error> ServiciosSim::registrarArranque() {
  if (falloArranque) return Error{*falloArranque};
  estadoArranque_ = EstadoServicio::habilitado;
  bitacora_.anotar(reloj_.t(), "arranque", {{"registrado", true}});
  return std::nullopt;
}

std::optional<Error> ServiciosSim::desregistrarArranque() {
  if (falloArranque) return Error{*falloArranque};
  estadoArranque_ = EstadoServicio::noRegistrado;
  bitacora_.anotar(reloj_.t(), "arranque", {{"registrado", false}});
  return std::nullopt;
}

}  // namespace tramola::sim
