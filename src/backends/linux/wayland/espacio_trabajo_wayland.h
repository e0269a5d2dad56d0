#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/gio/apps_gio.h"
#include "backends/linux/wayland/escritorio_wayland.h"
#include "platform/espacio_trabajo.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::linux_ {

// The running applications on a Wayland desktop and opening things through GIO. The front
// application is the one the desktop's adapter last said has the keyboard (frente()), known by
// the desktop-file id of its entry as on X11: its app id when an entry has it, else by the app id
// as a window class (StartupWMClass) or by its process' program. It is worked out when the front
// window changes, so that the key path reads kept state. Wayland lists no other client's windows
// to a program: the running applications are the one in front. Opening an application or a URL
// goes through GIO. Main thread only.
class EspacioTrabajoWayland final : public EspacioTrabajo {
 public:
  EspacioTrabajoWayland(EscritorioWayland& escritorio, RegistroSistema& registro);
  EspacioTrabajoWayland(const EspacioTrabajoWayland&) = delete;
  EspacioTrabajoWayland& operator=(const EspacioTrabajoWayland&) = delete;

  std::optional<AppEnEjecucion> appDelFrente() const override { return app_; }
  std::vector<AppEnEjecucion> appsEnEjecucion() const override;
  std::optional<std::string> rutaDeApp(const std::string& bundleId) const override;
  bool abrirApp(const std::string& bundleId, bool activar) override;
  bool abrirUrl(const std::string& url) override;
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const override;
  std::string_view bundleDelFrente() const override;
  bool hayVentanaAlFrente() const override { return escritorio_.frente().has_value(); }
  Suscripcion alCambiarFrente(std::function<void()> f) const override;

 private:
  void frenteCambio();

  EscritorioWayland& escritorio_;
  RegistroSistema& registro_;
  AppsGio gio_;
  std::optional<AppEnEjecucion> app_;
  // App ids already matched to an entry, with its id and name: a window that comes back costs no
  // lookup.
  struct Entrada {
    std::string id;
    std::string nombre;
  };
  std::map<std::string, Entrada, std::less<>> entradaPorAppId_;
  std::string dichoSinEntrada_;  // the app id the log last said has no entry
  mutable std::vector<std::shared_ptr<std::function<void()>>> oyentes_;
  Suscripcion frente_;
};

}  // namespace tramola::linux_
