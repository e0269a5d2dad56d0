#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/actualizador.h"
#include "platform/almacen_preferencias.h"
#include "platform/instancia_app.h"
#include "platform/observable.h"
#include "platform/panel_abrir.h"
#include "platform/registro_sistema.h"

namespace tramola {

// The application's side of the update package: whether it runs at all, the two hand-set
// switches that redirect or soften it, and the gentle reminder that announces a found version in
// the menu-bar item instead of the package's window. Observers hear when the pending version or
// the automatic-check flag changes. Main thread only.
class Actualizaciones : public Observable, private DelegadoActualizador {
 public:
  // The variable under which a test host runs the application: nothing may check for updates.
  static constexpr const char* kVariableTest = "XCTestConfigurationFilePath";

  // Starts the package's controller unless this is a development copy (no public key) or a
  // test host.
  Actualizaciones(AlmacenPreferencias& preferencias, const InstanciaApp& instancia,
                  Actualizador& actualizador, PanelAbrir& panel, RegistroSistema& registro);
  Actualizaciones(const Actualizaciones&) = delete;
  Actualizaciones& operator=(const Actualizaciones&) = delete;

  // Without a controller nothing can start a check, and the settings show the development
  // caption in place of the controls.
  bool hayControlador() const { return controlador_ != nullptr; }
  const std::optional<std::string>& versionPendiente() const { return versionPendiente_; }

  // Brings the application to the front, then asks the package for a check the user sees.
  void buscarActualizaciones();
  // Whether the package checks on its own schedule; false without a controller.
  bool buscaAutomaticamente() const;
  // Nothing happens without a controller.
  void fijarBuscaAutomaticamente(bool si);

  // What the package calls, exposed for the toolkits and tests that play the package.
  DelegadoActualizador& delegado() { return *this; }

 private:
  std::optional<std::string> direccionFeed() override;
  bool admiteRecordatoriosSuaves() override { return true; }
  bool mostrarPorSuCuenta(bool enFocoInmediato) override;
  void alMostrarActualizacion(bool laMuestraElPaquete,
                              const ActualizacionEncontrada& actualizacion) override;
  void alAtenderActualizacion() override { fijarPendiente(std::nullopt); }
  void alTerminarActualizacion() override { fijarPendiente(std::nullopt); }
  void fijarPendiente(std::optional<std::string> version);

  AlmacenPreferencias& preferencias_;
  PanelAbrir& panel_;
  RegistroSistema& registro_;
  std::optional<std::string> versionPendiente_;
  std::unique_ptr<ControladorActualizaciones> controlador_;
};

}  // namespace tramola
