#pragma once

#include <optional>
#include <set>
#include <string>

#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/espacio_trabajo_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/actualizador.h"
#include "platform/instancia_app.h"
#include "platform/permiso_accesibilidad.h"

namespace tramola::sim {

// Tramola's own process on the simulated desktop. The system's list of running applications is
// this process followed by the workspace's applications, so another copy is an application of
// `apps` with one of Tramola's identifiers.
class InstanciaSim final : public InstanciaApp {
 public:
  explicit InstanciaSim(const EspacioTrabajoSim& espacio) : espacio_(espacio) {}
  std::int32_t pid() const override { return pid_; }
  std::vector<AppEnEjecucion> aplicaciones() const override;
  std::optional<std::string> versionCorta() const override { return version; }
  std::string clavePublicaActualizaciones() const override { return clavePublica; }
  bool hayVariableEntorno(std::string_view nombre) const override {
    return entorno.count(std::string(nombre)) > 0;
  }

  std::int32_t pid_ = 1;
  std::optional<std::string> version = "1.0";
  std::string clavePublica;  // empty: a development copy
  std::set<std::string> entorno;

 private:
  const EspacioTrabajoSim& espacio_;
};

// The permission follows the desktop's `permiso` availability, which the event taps read too.
class PermisoSim final : public PermisoAccesibilidad {
 public:
  PermisoSim(const RelojSim& reloj, const Disponibilidad& permiso)
      : reloj_(reloj), permiso_(permiso) {}
  bool concedido() override { return permiso_.en(reloj_.t()); }
  void pedir() override { ++pedidos; }
  std::string orden() override { return ordenQueLoDa; }
  int pedidos = 0;
  std::string ordenQueLoDa;  // as a desktop whose permission a command grants

 private:
  const RelojSim& reloj_;
  const Disponibilidad& permiso_;
};

// The update package, played by hand: a scenario makes it find an update, and the user's own
// checks show its window. Each thing it does is an `actualizador` line.
class ActualizadorSim final : public Actualizador {
 public:
  ActualizadorSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  std::unique_ptr<ControladorActualizaciones> crearControlador(
      DelegadoActualizador& delegado) override;

  // A scheduled check found `version`, with the application in immediate focus or not. Nothing
  // happens without a controller.
  void encontrar(const std::string& version, bool enFoco);
  // The package is done with the update it found.
  void terminar();
  bool hayControlador() const { return delegado_ != nullptr; }

  bool automatico = true;  // the updater's automatic-check flag

 private:
  class Controlador;
  void anotar(nlohmann::json campos);
  void mostrarVentana(const std::string& version);

  const RelojSim& reloj_;
  Bitacora& bitacora_;
  DelegadoActualizador* delegado_ = nullptr;  // while a controller lives
  std::optional<std::string> pendiente_;      // handed to the application, not yet attended
};

}  // namespace tramola::sim
