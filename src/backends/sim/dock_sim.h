#pragma once

#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/dock.h"

namespace tramola::sim {

// The Dock's notification function, found while `disponibilidad` says so; each notification sent
// is a `dock` line.
class DockSim final : public Dock, private NotificadorDock {
 public:
  DockSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  NotificadorDock* buscarNotificador() override;
  int busquedas() const { return busquedas_; }
  Disponibilidad disponibilidad;

 private:
  void enviar(std::string_view notificacion, int argumento) override;
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  int busquedas_ = 0;
};

}  // namespace tramola::sim
