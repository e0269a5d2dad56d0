#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sim/app_sim.h"
#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/espacio_trabajo.h"

namespace tramola::sim {

// The running applications and the one in front. Opening a URL, or an application that is
// installed, is recorded (`abrir`, `abrirApp`) and changes nothing else.
class EspacioTrabajoSim final : public EspacioTrabajo {
 public:
  EspacioTrabajoSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}

  std::optional<AppEnEjecucion> appDelFrente() const override;
  std::vector<AppEnEjecucion> appsEnEjecucion() const override;
  std::optional<std::string> rutaDeApp(const std::string& bundleId) const override;
  bool abrirApp(const std::string& bundleId, bool activar) override;
  bool abrirUrl(const std::string& url) override;
  // The path itself stands for the file's icon.
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const override { return ruta; }
  std::string_view bundleDelFrente() const override;

  const AppSim* app(std::int32_t pid) const;
  // Adds a running application, linking its tree (parents, owner) first.
  AppSim& agregarApp(AppSim app);

  std::vector<AppSim> apps;
  std::optional<std::int32_t> frente;  // pid of the frontmost application
  bool abreUrls = true;                // false: nothing handles a URL, as without a file manager

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

}  // namespace tramola::sim
