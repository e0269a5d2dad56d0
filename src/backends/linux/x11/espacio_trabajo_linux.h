#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/gio/apps_gio.h"
#include "backends/linux/x11/conexion_x11.h"
#include "platform/espacio_trabajo.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::linux_ {

// The running applications on an X11 desktop and opening things through GIO. The front
// application is the owner of the window the window manager calls active (_NET_ACTIVE_WINDOW):
// its process (_NET_WM_PID), known by the desktop-file id of its entry, found by the id the
// toolkit declares (_GTK_APPLICATION_ID), by its window class (WM_CLASS, against the entries' ids
// and StartupWMClass) or by its program's file name; a window that names neither its process nor
// its class is an application of its own, process 0. The running ones are the owners of the
// windows the window manager lists (_NET_CLIENT_LIST). Opening an application or a URL goes
// through GIO (AppsGio); an application that already has a window is brought to the front
// instead. Main thread only.
class EspacioTrabajoLinux final : public EspacioTrabajo {
 public:
  EspacioTrabajoLinux(ConexionX11& conexion, RegistroSistema& registro);
  ~EspacioTrabajoLinux() override;
  EspacioTrabajoLinux(const EspacioTrabajoLinux&) = delete;
  EspacioTrabajoLinux& operator=(const EspacioTrabajoLinux&) = delete;

  std::optional<AppEnEjecucion> appDelFrente() const override;
  std::vector<AppEnEjecucion> appsEnEjecucion() const override;
  std::optional<std::string> rutaDeApp(const std::string& bundleId) const override;
  bool abrirApp(const std::string& bundleId, bool activar) override;
  bool abrirUrl(const std::string& url) override;
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const override;
  std::string_view bundleDelFrente() const override;

  // The application that owns the window `ventana`; none when the window is gone or names no
  // process and no class.
  std::optional<AppEnEjecucion> appDeVentana(unsigned long ventana) const;
  // The active window as last seen (on its change, or by appDelFrente()), without asking the
  // server: 0 when there was none. Cheap enough for the key path, which may let a window
  // combination through when there is no window to arrange.
  unsigned long ventanaDelFrente() const { return ventanaFrente_; }
  bool hayVentanaAlFrente() const override { return ventanaFrente_ != 0; }
  Suscripcion alCambiarFrente(std::function<void()> f) const override;

 private:
  std::optional<std::string> idDe(unsigned long ventana, pid_t pid) const;
  // The application of the active window `ventana`; one that names neither its process nor its
  // class is process 0 with the window's title for a name (frenteAnonimo_).
  AppEnEjecucion appDeFrente(unsigned long ventana) const;
  void frenteCambio() const;

  ConexionX11& conexion_;
  RegistroSistema& registro_;
  AppsGio gio_;
  Suscripcion propiedades_;
  mutable unsigned long ventanaFrente_ = 0;
  mutable std::vector<std::shared_ptr<std::function<void()>>> alCambiarFrente_;
  mutable std::optional<AppEnEjecucion> frente_;
  mutable bool frenteAnonimo_ = false;
  // What the log already said: no active window, or the anonymous window in front.
  mutable bool dichoSinActiva_ = false;
  mutable unsigned long dichaAnonima_ = 0;
};

}  // namespace tramola::linux_
