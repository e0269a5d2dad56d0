#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ajustes.h"
#include "app/textos.h"
#include "app/vistas/entradas.h"
#include "files/atajos_archivos.h"
#include "lid_controller/tapa_cerrada.h"
#include "platform/archivos.h"
#include "platform/catalogo_apps.h"
#include "platform/espacio_trabajo.h"
#include "platform/monitor_teclas.h"
#include "platform/panel_abrir.h"
#include "platform/servicio_zevadizi.h"

namespace tramola {

// Whether a feature can act on the running desktop. Its rows are offered when it acts; left out
// when it cannot act there at all; shown disabled, with one line saying why, when it cannot act
// yet (a session that lacks what it needs).
struct Alcance {
  // `conReparo`: it acts, but part of it does not, which the line says.
  enum class Caso { actua, oculto, explicado, conReparo };
  Caso caso = Caso::actua;
  std::string porque{};  // the line shown for `explicado` and `conReparo`

  static Alcance actua() { return {}; }
  static Alcance oculto() { return {Caso::oculto, {}}; }
  static Alcance explicado(std::string porque) { return {Caso::explicado, std::move(porque)}; }
  static Alcance conReparo(std::string porque) { return {Caso::conReparo, std::move(porque)}; }
  bool operator==(const Alcance&) const = default;
};

// Asked for a feature by the settings key that switches it ("botonVerdeInvertido", "teclasF",
// "atajosArchivos"…).
using AlcanceDe = std::function<Alcance(std::string_view clave)>;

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
  EntradaAjenas ajenas{};
  // Applies or undoes the Caps Lock change at once, after the switch stored its value.
  std::function<void()> ajustarBloqMayus = [] {};
  std::function<int()> cantidadTrackpads = [] { return 0; };
  std::string version{};  // the build's short version; empty when it has none
  // The texts that name the running system's places and keys.
  Textos textos{};
  // What acts on the running desktop; everything, unless told otherwise.
  AlcanceDe alcance = [](std::string_view) { return Alcance::actua(); };
  // Opens the system's own touchpad settings. None: the settings address, through the
  // workspace; an empty function where the desktop has no such page, and the button is not
  // offered.
  std::optional<std::function<void()>> abrirAjustesTrackpad{};
  // Puts a text on the clipboard, for the buttons that copy a command.
  std::function<void(const std::string&)> copiarTexto = [](const std::string&) {};
  // Ends the application, as the menu's "Salir" does; where it is set the General tab offers it
  // too (a desktop may show no tray icon, and then nothing else quits).
  std::function<void()> salir{};
};

// The name shown for an installed application: the desktop's name for its file without ".app"
// (found by the workspace, else in the installed applications' list), or the identifier itself
// when the application is not found.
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
