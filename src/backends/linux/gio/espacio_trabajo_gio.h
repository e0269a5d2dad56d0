#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/espacio_trabajo.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Opening applications, files and URLs through GIO (GDesktopAppInfo, the default handler of a
// URI), which needs no display server: what a session without X11 has of the workspace until
// its desktop tells the front application. It knows no running application and no front one.
// The X11 workspace opens things through it too. Main thread only.
class EspacioTrabajoGio : public EspacioTrabajo {
 public:
  explicit EspacioTrabajoGio(RegistroSistema& registro) : registro_(registro) {}

  std::optional<AppEnEjecucion> appDelFrente() const override { return std::nullopt; }
  std::vector<AppEnEjecucion> appsEnEjecucion() const override { return {}; }
  std::optional<std::string> rutaDeApp(const std::string& bundleId) const override;
  // Starts the application of the desktop entry `bundleId` (without ".desktop").
  bool abrirApp(const std::string& bundleId, bool activar) override;
  bool abrirUrl(const std::string& url) override;
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const override;
  std::string_view bundleDelFrente() const override { return {}; }
  bool hayVentanaAlFrente() const override { return false; }

 private:
  RegistroSistema& registro_;
};

}  // namespace tramola::linux_
