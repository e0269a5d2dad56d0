#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/lecturas_sim.h"
#include "backends/sim/procesos_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "helper/zevadizi.h"
#include "platform/canal_zevadizi.h"
#include "platform/servicio_zevadizi.h"

namespace tramola::sim {

// The helper daemon's registration: a status the scenario sets, and what registering does.
class ServicioZevadiziSim final : public ServicioZevadizi {
 public:
  ServicioZevadiziSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}

  EstadoServicio estadoRegistro() override { return estado; }
  // Fails with `errorRegistro` when there is one; otherwise the status becomes `trasRegistrar`.
  std::optional<Error> registrar() override;
  void abrirItemsDeInicio() override;

  EstadoServicio estado = EstadoServicio::noRegistrado;
  EstadoServicio trasRegistrar = EstadoServicio::requiereAprobacion;
  std::optional<std::string> errorRegistro;

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

// The app–helper channel with the helper daemon in process, on the same virtual clock and main
// queue. The system starts the helper on the first message that reaches an enabled helper, as it
// would on demand; its log lines are `ayudante` lines and its answers `estadoAyudante` lines.
// Messages, acceptance, answers and closes each cross as a task on the main queue.
class CanalZevadiziSim final : public CanalZevadizi {
 public:
  CanalZevadiziSim(RelojSim& reloj, ColaSim& cola, Bitacora& b, ServicioZevadiziSim& servicio,
                   LecturasSim& lecturas, ProcesosSim& procesos);
  ~CanalZevadiziSim() override;

  std::unique_ptr<ConexionZevadizi> conectar(std::function<void()> alCerrar) override;

  // The running helper, or none.
  Zevadizi* zevadizi();
  // The system stops the helper (killed, nothing logged); open connections are interrupted.
  void detenerZevadizi();
  // Registration status changes: a helper that is no longer enabled is stopped.
  void fijarEstadoServicio(EstadoServicio estado);
  // Connections the application holds and the helper has not closed.
  int conexionesAbiertas() const;

  // False: even an enabled helper cannot be reached (every message fails).
  bool responde = true;

  struct Enlace;

 private:
  struct EnProceso;
  class Conexion;
  class Proxy;
  using Operacion = std::function<void(Zevadizi&, ZevadiziTapa::Respuesta)>;

  void enviar(const std::shared_ptr<Enlace>& e, const std::function<void(const Error&)>& alError,
              Operacion operacion, ZevadiziTapa::Respuesta respuesta);
  void cerrar(const std::shared_ptr<Enlace>& e);
  void alApp(const std::shared_ptr<Enlace>& e, Tarea tarea);

  RelojSim& reloj_;
  ColaSim& cola_;
  Bitacora& bitacora_;
  ServicioZevadiziSim& servicio_;
  LecturasSim& lecturas_;
  ProcesosSim& procesos_;
  std::unique_ptr<EnProceso> zevadizi_;
  std::uint64_t generacion_ = 0;  // one per start of the helper
  std::vector<std::weak_ptr<Enlace>> enlaces_;
};

}  // namespace tramola::sim
