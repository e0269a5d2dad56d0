#pragma once

#include <memory>

#include "accessibility/acceso_ax.h"
#include "accessibility/arreglo_ventanas.h"
#include "accessibility/carteles_esc.h"
#include "accessibility/finder_navegador.h"
#include "app/actualizaciones.h"
#include "app/ajustes.h"
#include "app/delegado.h"
#include "app/estado_permiso.h"
#include "app/monitor_teclas_motor.h"
#include "app/reglas_aplicacion.h"
#include "app/textos.h"
#include "app/tramola_app.h"
#include "engine/acciones_gestos.h"
#include "engine/acciones_teclas.h"
#include "engine/bloq_mayus.h"
#include "engine/despachador.h"
#include "engine/manejo_taps.h"
#include "engine/motor.h"
#include "files/atajos_archivos.h"
#include "files/copia_descarga.h"
#include "files/globo.h"
#include "lid_controller/tapa_cerrada.h"
#include "platform/plataforma.h"

namespace tramola {

// Tramola's subsystems wired over one platform. The composition root builds exactly one, on the
// platform it chose; what the design calls a shared instance (`compartido`) is an accessor here.
// Main thread only.
class Aplicacion {
 public:
  explicit Aplicacion(const Plataforma& p);
  Aplicacion(const Aplicacion&) = delete;
  Aplicacion& operator=(const Aplicacion&) = delete;

  const Plataforma& plataforma() const { return p_; }
  // The texts that name the running system's places and keys; set before arrancarApp().
  Textos textos;
  // How a second start reaches the copy that runs (PasosArranque); set before arrancarApp().
  std::function<bool()> abrirAjustesDeLaOtraCopia;
  // The settings model, created on first use: it observes the store from then on.
  Ajustes& ajustes();
  // The file shortcuts' list model, created and loaded on first use.
  AtajosArchivos& atajosArchivos();

  // The application shell. The permission's and the updates' state, created on first use.
  EstadoPermiso& permiso();
  Actualizaciones& actualizaciones();
  // Starts the whole application on `ui`: the menu-bar item, then the start-up sequence, once.
  // False when the start-up ended the application (another copy runs) or stopped early.
  bool arrancarApp(InterfazUsuario& ui);
  // Once started: the delegate (windows, the orderly stop) and the menu-bar item.
  Delegado* delegado() { return delegado_.get(); }
  TramolaApp* tramolaApp() { return tramolaApp_.get(); }

 private:
  Plataforma p_;

 public:
  Despachador despachador{p_.cola};
  AccionesGestos accionesGestos{p_.eventos, p_.intenciones};
  DespachoGestos gestos{despachador, accionesGestos};
  Motor motor;
  TapaCerrada tapaCerrada{p_.preferencias, p_.cola, p_.zevadizi, p_.canalZevadizi, p_.registro};
  AccionesTeclas accionesTeclas{p_.eventos, p_.espacio, p_.registro, p_.intenciones};
  // The accessibility actions; the rules read the engine's settings snapshot.
  AccesoAX ax{p_.accesibilidad, p_.ventanas, p_.eventos};
  ArregloVentanas ventanas{ax, p_.pantallas};
  FinderYNavegador finder{ax, p_.espacio, motor.ajustes(), despachador};
  CartelesEsc carteles{ax, p_.espacio, motor.ajustes(), despachador};
  Globo globo{p_.panelesAviso, p_.medidorTexto, p_.pantallas, p_.cola};
  CopiaDescarga copiaDescarga{motor.ajustes(), p_.archivos, p_.cola, p_.portapapeles, globo};
  AperturaAtajos aperturaAtajos{p_.archivos, p_.espacio, globo};
  // The keyboard and mouse half of the engine: the key rules over the subsystems above, what the
  // taps decide, and Caps Lock.
  ReglasAplicacion reglasTeclas{{motor.ajustes(), p_.espacio, finder, carteles, ventanas,
                                 copiaDescarga, aperturaAtajos, accionesTeclas}};
  ManejoTaps manejoTaps{motor.ajustes(),  motor.reconocedor(), p_.reloj,    p_.listaVentanas,
                        p_.accesibilidad, despachador,         reglasTeclas};
  BloqMayus bloqMayus{p_.preferencias, p_.cola, p_.notificaciones, p_.demoraBloqMayus};
  // The windows' key monitor: while it records, the engine takes no key.
  MonitorTeclasMotor monitorTeclas{p_.monitorTeclas, motor};

 private:
  std::unique_ptr<Ajustes> ajustes_;
  std::unique_ptr<AtajosArchivos> atajosArchivos_;
  std::unique_ptr<EstadoPermiso> permiso_;
  std::unique_ptr<Actualizaciones> actualizaciones_;
  std::unique_ptr<Delegado> delegado_;
  std::unique_ptr<TramolaApp> tramolaApp_;
};

}  // namespace tramola
