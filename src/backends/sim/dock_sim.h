#pragma once

#include <string_view>

#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/eventos_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/intenciones.h"

namespace tramola::sim {

// The two notifications the Dock's private function takes.
inline constexpr std::string_view kNotificacionVistaGeneral = "com.apple.expose.awake";
inline constexpr std::string_view kNotificacionVentanasApp = "com.apple.expose.front.awake";

// The Mac's ways: the overviews are notifications sent through the Dock's private function,
// found while `disponibilidad` says so (looked up at each request until found, then kept for the
// life of the process), each a `dock` line; the lone Super's launcher is Control-F3, the
// system's shortcut that moves the keyboard focus to the Dock, posted as the engine's own keys.
class DockSim final : public Intenciones {
 public:
  DockSim(const RelojSim& reloj, Bitacora& b, EventosSim& eventos)
      : reloj_(reloj), bitacora_(b), eventos_(eventos) {}

  Impedimento impedimento(Intencion i) override;
  void mostrarVistaGeneral() override { enviar(kNotificacionVistaGeneral); }
  void mostrarVentanasApp() override { enviar(kNotificacionVentanasApp); }
  void mostrarLanzador() override;

  // How many times the function was looked up.
  int busquedas() const { return busquedas_; }
  Disponibilidad disponibilidad;

 private:
  void enviar(std::string_view notificacion);

  const RelojSim& reloj_;
  Bitacora& bitacora_;
  EventosSim& eventos_;
  bool encontrada_ = false;
  int busquedas_ = 0;
};

}  // namespace tramola::sim
