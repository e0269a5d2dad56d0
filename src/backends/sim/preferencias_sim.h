#pragma once

#include <map>
#include <optional>
#include <string>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/almacen_preferencias.h"
#include "platform/notificaciones.h"
#include "platform/observable.h"

namespace tramola::sim {

// The settings store and the notifications that tell of its changes: each write is an `ajuste`
// line, each observer added or removed an `observador` line.
class NotificacionesSim final : public CentroNotificaciones {
 public:
  NotificacionesSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  Suscripcion observar(Notificacion n, std::function<void()> manejador) override;
  void publicar(Notificacion n) override { listas_[n].notificar(); }
  std::size_t observadores(Notificacion n) { return listas_[n].cantidad(); }

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  std::map<Notificacion, ListaObservadores> listas_;
};

class AlmacenSim final : public AlmacenPreferencias {
 public:
  AlmacenSim(const RelojSim& reloj, Bitacora& b, CentroNotificaciones& n)
      : reloj_(reloj), bitacora_(b), notificaciones_(n) {}
  void registrarValoresPorOmision(const Diccionario& valores) override {
    capas_.registrar(valores);
  }
  std::optional<Valor> objeto(std::string_view clave) const override {
    return capas_.buscar(clave);
  }
  void escribir(std::string_view clave, const Valor& valor) override;
  void borrar(std::string_view clave) override;

  // An edit made outside the program (by hand, by another process): no transcript line of its
  // own, but the program hears of it like of any change. none deletes the key.
  void escribirDesdeFuera(std::string_view clave, const std::optional<Valor>& valor);
  // The user's saved settings before anything starts: no line, no notification.
  void cargarGuardados(const Diccionario& valores);

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  CentroNotificaciones& notificaciones_;
  CapasPreferencias capas_;
};

}  // namespace tramola::sim
