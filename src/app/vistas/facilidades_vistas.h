#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ajustes.h"
#include "app/vistas/entradas.h"
#include "files/atajos_archivos.h"
#include "lid/app/tapa_cerrada.h"
#include "platform/archivos.h"
#include "platform/catalogo_apps.h"
#include "platform/espacio_trabajo.h"
#include "platform/monitor_teclas.h"
#include "platform/panel_abrir.h"
#include "platform/servicio_zevadizi.h"

namespace tramola {

// Everything the settings window reads and acts on. The references outlive the window.
struct FacilidadesVistas {
  Ajustes& ajustes;
  AtajosArchivos& atajos;
  TapaCerrada& tapa;
  EspacioTrabajo& espacio;
  const SistemaArchivos& archivos;
  PanelAbrir& panel;
  const CatalogoApps& catalogo;
  ServicioZevadizi& zevadizi;  // sends the user to the login-items settings
  MonitorTeclas& monitorTeclas;
  EntradaPermiso permiso{};
  EntradaActualizaciones actualizaciones{};
  // Applies or undoes the Caps Lock change at once, after the switch stored its value.
  std::function<void()> ajustarBloqMayus = [] {};
  std::function<int()> cantidadTrackpads = [] { return 0; };
  std::string version{};  // the build's short version; empty when it has none
  // The session gives no program the keys meant for others (Wayland): the keyboard features
  // cannot act, and each says in one line that it acts only on X11 for now.
  bool tecladoSoloX11 = false;
};

// The name shown for an installed application: the desktop's name for its file without ".app",
// or the identifier itself when the application is not found.
std::string nombreApp(const FacilidadesVistas& f, const std::string& bundleId);
// The application's icon; none when it is not found or has none.
std::optional<std::string> iconoApp(const FacilidadesVistas& f, const std::string& bundleId);
// The identifier of the application file at `ruta`; none when it cannot be read or has none.
std::optional<std::string> identificadorDeApp(const FacilidadesVistas& f, const std::string& ruta);

}  // namespace tramola

namespace tramola {

class Aplicacion;
// The windows' facilities of a wired application: its models and the shell's permission and
// update state, and the platform's choosers and key monitor (those the application was given).
FacilidadesVistas facilidadesDe(Aplicacion& app);

}  // namespace tramola
