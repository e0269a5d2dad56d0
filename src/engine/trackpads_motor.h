#pragma once

#include "platform/multitouch.h"
#include "platform/registro_sistema.h"

namespace tramola {

// The engine's trackpad half: loads the multitouch framework, keeps the current device list and
// registers one frame receiver on every device of it. Main thread only.
class TrackpadsMotor {
 public:
  TrackpadsMotor(Multitouch& multitouch, RegistroSistema& registro, ReceptorCuadros& receptor)
      : multitouch_(multitouch), registro_(registro), receptor_(receptor) {}
  ~TrackpadsMotor() { dejarTrackpads(); }
  TrackpadsMotor(const TrackpadsMotor&) = delete;
  TrackpadsMotor& operator=(const TrackpadsMotor&) = delete;

  // Loads the framework once; a failed load is tried again at every call.
  bool cargarMultitouch();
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
