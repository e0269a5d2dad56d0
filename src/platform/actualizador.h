#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tramola {

// An update that the update package found.
struct ActualizacionEncontrada {
  std::string versionVisible;  // as shown to the user
};

// What the update package asks of the application, on the main thread, while it checks, finds
// and installs updates.
class DelegadoActualizador {
 public:
  virtual ~DelegadoActualizador() = default;
  // The feed to read in place of the package's own; none: the package's own.
  virtual std::optional<std::string> direccionFeed() = 0;
  // Whether the application can announce a scheduled update itself, gently, instead of the
  // package's window.
  virtual bool admiteRecordatoriosSuaves() = 0;
  // Whether the package's own window should show a scheduled update that it found; no hands the
  // update to the application.
  virtual bool mostrarPorSuCuenta(bool enFocoInmediato) = 0;
  // The package is about to show `actualizacion`, itself or through the application.
  virtual void alMostrarActualizacion(bool laMuestraElPaquete,
                                      const ActualizacionEncontrada& actualizacion) = 0;
  // The user has attended to the update (opened it from the application's notice, say).
  virtual void alAtenderActualizacion() = 0;
  // The package is done with the update, installed or dismissed.
  virtual void alTerminarActualizacion() = 0;
};

// The package's standard controller: its updater runs from the controller's creation on.
class ControladorActualizaciones {
 public:
  virtual ~ControladorActualizaciones() = default;
  // A check the user asked for: the package shows its window with the result.
  virtual void buscarActualizaciones() = 0;
  virtual bool buscaAutomaticamente() const = 0;
  virtual void fijarBuscaAutomaticamente(bool si) = 0;
};

// The application-update package.
class Actualizador {
 public:
  virtual ~Actualizador() = default;
  // A controller that starts its updater at once, with `delegado` as its updater and interface
  // delegate; `delegado` outlives it. None when the package cannot run here.
  virtual std::unique_ptr<ControladorActualizaciones> crearControlador(
      DelegadoActualizador& delegado) = 0;
};

}  // namespace tramola
