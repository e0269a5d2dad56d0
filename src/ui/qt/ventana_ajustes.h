#pragma once

// The settings window and the permission window as Qt top-level windows.
//
//   QWidget* crearVentana(TipoVentana tipo, const FacilidadesVistas& f);

//
// `tipo` is TipoVentana::ajustes (title "Tramola", 520 × 560: three tabs, the shortcut editor
// as a sheet) or TipoVentana::permiso (460 × 360, titled as `f.textos` names the permission; it
// reads only `f.permiso`, `f.textos` and `f.copiarTexto`). The window is not shown; the caller
// shows it, and keeps it: closing hides it (it is not deleted), so the same window is shown again
// the next time. Every control writes its setting the moment it changes; a change of any model the
// window reads (`f.ajustes`, `f.atajos`, `f.tapa`, `f.permiso.suscribir`,
// `f.actualizaciones.suscribir`), also an edit made outside the program, shows in the open window
// within the same turn of the event loop. The references in `f` must outlive the window. Requires a
// QApplication.

#include <QWidget>
#include <memory>
#include <string>

#include "app/interfaz_usuario.h"
#include "app/vistas/facilidades_vistas.h"
#include "app/vistas/vista_ajustes.h"
#include "platform/catalogo_apps.h"
#include "platform/monitor_teclas.h"
#include "platform/panel_abrir.h"
#include "platform/plataforma.h"

namespace tramola::qt {

QWidget* crearVentana(TipoVentana tipo, const FacilidadesVistas& f);

// Qt's own texts (the buttons of its dialogs, the file chooser) in the Spanish the application's
// texts are written in, once a QApplication exists. False, with the reason in `motivo`, when
// Qt's translations are not installed.
bool traducirQt(std::string& motivo);

// The key monitor of the shortcut editor over the whole application: key presses go to the
// handler and nowhere else while the subscription lives. Keys are given as the rest of the program
// takes them: the kernel's key codes, and Qt's Ctrl, Alt, Shift and Meta (the Super key) as the
// modifiers of those names. None without a QApplication.
class MonitorTeclasQt final : public MonitorTeclas {
 public:
  std::optional<Suscripcion> instalar(std::function<void(const TeclaPulsada&)> manejador) override;
};
// A Qt key event's key as the kernel's key code; none for a key without one.
std::optional<TeclaPulsada> teclaDeQt(int teclaQt, Qt::KeyboardModifiers mods,
                                      const QString& texto);

// The choosers of the windows over Qt dialogs: folders and destinations with QFileDialog,
// applications from the installed applications' list.
class PanelAbrirQt final : public PanelAbrir {
 public:
  explicit PanelAbrirQt(const CatalogoApps& catalogo) : catalogo_(catalogo) {}
  void activarAplicacion() override;
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta& pedido) override;
  std::optional<std::string> elegirApp(const PedidoApp& pedido) override;
  std::optional<std::string> elegirDestino(const PedidoDestino& pedido) override;

 private:
  const CatalogoApps& catalogo_;
};

// The platform facilities that Qt gives the application, made once the QApplication exists:
// they take the place of the absent ones in the platform's bundle (reemplazos()).
class FacilidadesQt {
 public:
  explicit FacilidadesQt(const CatalogoApps& catalogo) : panel(catalogo) {}
  FacilidadesQt(const FacilidadesQt&) = delete;
  FacilidadesQt& operator=(const FacilidadesQt&) = delete;

  Reemplazos reemplazos() { return {.panel = &panel, .monitorTeclas = &monitorTeclas}; }

  PanelAbrirQt panel;
  MonitorTeclasQt monitorTeclas;
};

// The application chooser on its own, for the tests' pictures: a modal list of `apps`.
QDialog* crearSelectorApps(const std::vector<AppInstalada>& apps, const PedidoApp& pedido,
                           QWidget* padre = nullptr);

}  // namespace tramola::qt
