/*
 * Keeps the receiver registered on the devices of the list held in lista_, and takes a new list
 * when the device count differs from the one held.
 */
#include "engine/trackpads_motor.h"

#include <string>

namespace tramola {

bool TrackpadsMotor::cargarMultitouch(std::string& motivo) {
  if (!multitouchCargado_) multitouchCargado_ = multitouch_.cargar(motivo);
  return multitouchCargado_;
}

void TrackpadsMotor::escucharTrackpads() {
  dejarTrackpads();
  lista_ = multitouch_.crearListaDispositivos();
  if (!lista_) return;
  for (std::size_t i = 0; i < lista_->cantidad(); ++i) {
    auto d = lista_->dispositivo(i);
    multitouch_.registrarCallbackCuadros(d, receptor_);
    multitouch_.iniciarDispositivo(d);
  }
  registro_.escribir("Tramola: escuchando " + std::to_string(lista_->cantidad()) + " trackpad(s)");
}

void TrackpadsMotor::dejarTrackpads() {
  if (!lista_) return;
  for (std::size_t i = 0; i < lista_->cantidad(); ++i) {
    auto d = lista_->dispositivo(i);
    // The receiver comes off before the device stops, the reverse of escucharTrackpads, and the
    // list goes last because the loop takes the devices from it.
    multitouch_.desregistrarCallbackCuadros(d, receptor_);
    multitouch_.detenerDispositivo(d);
  }
  lista_.reset();
}

int TrackpadsMotor::cantidadTrackpads() const {
  return lista_ ? static_cast<int>(lista_->cantidad()) : 0;
}

void TrackpadsMotor::revisarDispositivos() {
  if (!cargarMultitouch()) return;
  std::size_t ahora = 0;
  // No list counts as 0 devices, so after the last trackpad goes escucharTrackpads still runs and
  // drops the old registrations.
  if (auto fresca = multitouch_.crearListaDispositivos()) ahora = fresca->cantidad();
  if (ahora != static_cast<std::size_t>(cantidadTrackpads())) escucharTrackpads();
}

}  // namespace tramola
