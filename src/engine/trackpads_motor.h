#pragma once

#include <string>

#include "platform/multitouch.h"
#include "platform/registro_sistema.h"

namespace tramola {

// The engine's trackpad half: makes the touchpad facility ready, keeps the current device list and
// registers one frame receiver on every device of it. Main thread only.
class TrackpadsMotor {
 public:
  TrackpadsMotor(Multitouch& multitouch, RegistroSistema& registro, ReceptorCuadros& receptor)
      : multitouch_(multitouch), registro_(registro), receptor_(receptor) {}
  ~TrackpadsMotor() { dejarTrackpads(); }
  TrackpadsMotor(const TrackpadsMotor&) = delete;
  TrackpadsMotor& operator=(const TrackpadsMotor&) = delete;

  // Makes the facility ready once; a failed load is tried again at every call, and `motivo` says
  // why it failed (empty: nothing to say).
  bool cargarMultitouch(std::string& motivo);
  bool cargarMultitouch() {
    std::string motivo;
    return cargarMultitouch(motivo);
  }
  // Lists the devices afresh and registers the receiver on each, after leaving the old list.
  void escucharTrackpads();
  void dejarTrackpads();
  int cantidadTrackpads() const;
  // Re-registers when the number of trackpads changed since the current list was taken. Only the
  // count is compared: one trackpad swapped for another goes unnoticed.
  void revisarDispositivos();

 private:
  Multitouch& multitouch_;
  RegistroSistema& registro_;
  ReceptorCuadros& receptor_;
  bool multitouchCargado_ = false;
  RefListaDispositivos lista_;
};

}  // namespace tramola
