#pragma once

#include <functional>
#include <string>

#include "app/interfaz_usuario.h"
#include "platform/almacen_preferencias.h"
#include "platform/instancia_app.h"
#include "platform/permiso_accesibilidad.h"
#include "platform/registro_sistema.h"

namespace tramola {

// "Tramola: ventana "TITULO" (x, y, ancho, alto) visible=true": what showing a window logs.
std::string lineaVentana(const std::string& titulo, const EstadoVentana& estado);

// What the start-up and the stop ask of the other subsystems, one call each, so that the
// sequence can be followed step by step whatever stands behind them.
struct PasosArranque {
  std::function<void()> arrancarMotor;
  std::function<void()> detenerMotor;
  std::function<void()> iniciarBloqMayus;
  std::function<void()> actualizarTapa;
  // Makes sure the update controller exists.
  std::function<void()> crearActualizaciones;
  // Registers (or unregisters) the login item; a failure is only logged.
  std::function<void(bool)> cambiarArranque;
  // Asks the copy that already runs to show its settings window; true when it did. None where
  // no copy can be asked: the alert says that one runs.
  std::function<bool()> abrirAjustesDeLaOtraCopia{};
};

// The application delegate: runs the start-up sequence once, owns the two windows, and stops the
// engine at the end. Main thread only.
class Delegado {
 public:
  struct DatosVentana {
    const char* titulo;
    Tamano contenido;
  };
  static constexpr DatosVentana kAjustes{"Tramola", {520, 560}};
  static constexpr DatosVentana kPermiso{"Permiso de Accesibilidad", {460, 360}};
  static constexpr const char* kMensajeOtraCopia = "Tramola ya está corriendo";
  static constexpr const char* kInformeOtraCopia =
      "Hay otra copia de Tramola abierta. Cerrala antes de abrir esta.";
  static constexpr const char* kLineaOtraCopia =
      "Tramola: ya hay una copia corriendo; se abrieron sus ajustes en lugar de arrancar otra";

  Delegado(AlmacenPreferencias& preferencias, const InstanciaApp& instancia,
           PermisoAccesibilidad& permiso, RegistroSistema& registro, InterfazUsuario& ui,
           PasosArranque pasos);
  Delegado(const Delegado&) = delete;
  Delegado& operator=(const Delegado&) = delete;

  // The start-up sequence. False when it ended the application (another copy runs: its settings
  // window is shown where it can be asked to, the alert otherwise) or was cut short under a test
  // host.
  bool alTerminarDeArrancar();
  // The orderly stop: only the engine is stopped; the other controllers are left as they are.
  void alTerminar();

  void mostrarVentanaAjustes();
  void mostrarVentanaPermiso();
  // The permission window's title as the running system names the permission.
  void usarTituloPermiso(std::string titulo) { tituloPermiso_ = std::move(titulo); }
  // What the alert about another copy says under its message, where that copy can be closed in
  // another way than on a Mac.
  void usarInformeOtraCopia(std::string informe) { informeOtraCopia_ = std::move(informe); }
  // Whether the start-up ended because the copy that already ran showed its settings instead.
  bool cedioALaOtraCopia() const { return cedio_; }

  bool tieneVentana(TipoVentana tipo) const {
    return tipo == TipoVentana::ajustes ? ventanaAjustes_ : ventanaPermiso_;
  }

 private:
  void mostrarVentana(TipoVentana tipo, const DatosVentana& datos, bool& creada);

  AlmacenPreferencias& preferencias_;
  const InstanciaApp& instancia_;
  PermisoAccesibilidad& permiso_;
  RegistroSistema& registro_;
  InterfazUsuario& ui_;
  PasosArranque pasos_;
  bool ventanaAjustes_ = false;
  bool ventanaPermiso_ = false;
  std::string tituloPermiso_ = kPermiso.titulo;
  std::string informeOtraCopia_ = kInformeOtraCopia;
  bool cedio_ = false;
};

}  // namespace tramola
