/*
 * Ties the settings, the trackpad half and the event taps into one start and stop. Starting loads
 * the settings, listens to the trackpads, asks for the taps and then subscribes to settings
 * changes, wakes and a periodic device check; stopping drops those subscriptions before the taps
 * and trackpads. The recogniser keeps a reference to the settings held here, so a reload reaches
 * it without rebuilding anything.
 */
#include "engine/motor.h"

#include "engine/despacho_teclas.h"

namespace tramola {

Motor::Motor(const FacilidadesMotor& f, SumideroGestos& gestos)
    : cola_(f.cola),
      preferencias_(f.preferencias),
      archivos_(f.archivos),
      notificaciones_(f.notificaciones),
      registro_(f.registro),
      reconocedor_(ajustes_, f.reloj, gestos),
      trackpads_(f.multitouch, f.registro, reconocedor_),
      taps_(f.eventos, f.cola, f.registro) {
  ajustes_.teclasFSoloFunciones = f.eventos.teclasFSoloFunciones();
}

Motor::~Motor() {
  if (corriendo_) detenerMotor();
}

void Motor::arrancarMotor() {
  // Comes before the taps are made, so that the active tap starts out with the keys these settings
  // ask for.
  recargarAjustesMotor();
  // Only the start says why the touchpads cannot be followed; the retries are silent.
  if (std::string motivo; trackpads_.cargarMultitouch(motivo)) {
    trackpads_.escucharTrackpads();
  } else if (!motivo.empty()) {
    registro_.escribir("Tramola: " + motivo);
  }
  corriendo_ = true;
  taps_.crearTaps();
  observadorAjustes_ =
      notificaciones_.observar(Notificacion::ajustesCambiados, [this] { recargarAjustesMotor(); });
  observadorDespertar_ = notificaciones_.observar(Notificacion::sistemaDesperto, [this] {
    cola_.publicarTras(kDemoraTrasDespertar,
                       vigencia_.mientrasViva([this] { volverAEscucharTrasDespertar(); }));
  });
  temporizadorDispositivos_ = cola_.temporizadorRepetido(
      kIntervaloRevisionDispositivos, [this] { trackpads_.revisarDispositivos(); });
}

void Motor::detenerMotor() {
  corriendo_ = false;
  temporizadorDispositivos_.quitar();
  observadorDespertar_.quitar();
  observadorAjustes_.quitar();
  taps_.cerrarTaps();
  trackpads_.dejarTrackpads();
}

void Motor::recargarAjustesMotor() {
  // The qualifier is needed: unqualified, the name would find this method, which takes no
  // arguments.
  tramola::recargarAjustesMotor(ajustes_, preferencias_, archivos_);
  // Derived from the settings just reloaded, so it has to follow them.
  taps_.fijarTeclasDeInteres(teclasDeInteres(ajustes_));
}

void Motor::volverAEscucharTrasDespertar() {
  // A wake that falls due after a stop finds nothing to re-register.
  if (corriendo_ && trackpads_.cargarMultitouch()) trackpads_.escucharTrackpads();
}

}  // namespace tramola
