#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/gio/apps_gio.h"
#include "platform/espacio_trabajo.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Opening applications, files and URLs through GIO, which needs no display server: what a
// session without X11 has of the workspace where no desktop adapter tells the front application.
// It knows no running application and no front one. Main thread only.
class EspacioTrabajoGio final : public EspacioTrabajo {
 public:
  explicit EspacioTrabajoGio(RegistroSistema& registro) : gio_(registro) {}

  std::optional<AppEnEjecucion> appDelFrente() const override { return std::nullopt; }
  std::vector<AppEnEjecucion> appsEnEjecucion() const override { return {}; }
  std::optional<std::string> rutaDeApp(const std::string& bundleId) const override {
    return gio_.rutaDeApp(bundleId);
  }
  // Starts the application of the desktop entry `bundleId` (without ".desktop"): without a
  // desktop that raises windows on request, starting it is all that can be done.
  bool abrirApp(const std::string& bundleId, bool /*activar*/) override {
    return gio_.lanzar(bundleId);
  }
  bool abrirUrl(const std::string& url) override { return gio_.abrirUrl(url); }
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const override {
    return gio_.iconoDeArchivo(ruta);
  }
  std::string_view bundleDelFrente() const override { return {}; }
  bool hayVentanaAlFrente() const override { return false; }

 private:
  AppsGio gio_;
};

}  // namespace tramola::linux_
