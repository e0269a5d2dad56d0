#pragma once

#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/reconocedor_gestos.h"
#include "engine/taps_motor.h"
#include "engine/trackpads_motor.h"
#include "engine/vigencia.h"
#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/multitouch.h"
#include "platform/notificaciones.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"

namespace tramola {

inline constexpr double kIntervaloRevisionDispositivos = 10.0;
inline constexpr double kDemoraTrasDespertar = 2.0;

// The platform facilities the engine and its pieces use.
struct FacilidadesMotor {
  const Reloj& reloj;
  ColaPrincipal& cola;
  const AlmacenPreferencias& preferencias;
  const SistemaArchivos& archivos;
  CentroNotificaciones& notificaciones;
  RegistroSistema& registro;
  Multitouch& multitouch;
  Eventos& eventos;
};

// The input engine's lifecycle: the settings snapshot, the gesture recogniser, the trackpad half
// and the taps, started and stopped together and kept aligned with the machine (settings
// changes, wake, trackpads plugged in or out) while running. Main thread only, except the
// recogniser's frames.
class Motor {
 public:
  // Recognised gestures go to `gestos`.
  Motor(const FacilidadesMotor& f, SumideroGestos& gestos);
  ~Motor();
  Motor(const Motor&) = delete;
  Motor& operator=(const Motor&) = delete;

  void arrancarMotor();
  void detenerMotor();
  void recargarAjustesMotor();
  int cantidadTrackpads() const { return trackpads_.cantidadTrackpads(); }

  const AjustesMotor& ajustes() const { return ajustes_; }
  // The recogniser, whose published values the taps read.
  const ReconocedorGestos& reconocedor() const { return reconocedor_; }
  // Hands the taps' events to `manejo` from now on; it must outlive the engine's taps.
  void conectarTaps(ManejoTaps& manejo) { taps_.fijarManejo(&manejo); }
  // While set, the engine takes no key: every key goes on to the focused application as if
  // Tramola were not running (TapsMotor::apartarTeclas). Kept across a stop and a new start.
  void apartarTeclas(bool apartadas) { taps_.apartarTeclas(apartadas); }
  bool teclasApartadas() const { return taps_.teclasApartadas(); }

 private:
  void volverAEscucharTrasDespertar();

  ColaPrincipal& cola_;
  const AlmacenPreferencias& preferencias_;
  const SistemaArchivos& archivos_;
  CentroNotificaciones& notificaciones_;
  RegistroSistema& registro_;

  AjustesMotor ajustes_;
  ReconocedorGestos reconocedor_;
  TrackpadsMotor trackpads_;
  TapsMotor taps_;

  bool corriendo_ = false;
  Suscripcion observadorAjustes_;
  Suscripcion observadorDespertar_;
  Suscripcion temporizadorDispositivos_;
  Vigencia vigencia_;
};

}  // namespace tramola
