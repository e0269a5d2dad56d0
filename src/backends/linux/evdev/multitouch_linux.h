#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "backends/linux/evdev/lector_toques.h"
#include "backends/linux/evdev/touchpad_evdev_linux.h"
#include "backends/linux/evdev/touchpads_udev.h"
#include "platform/multitouch.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

using AbridorTouchpad = std::function<AperturaTouchpad(const std::string& ruta)>;

// The multitouch facility over evdev: every touchpad udev knows of, followed as it is plugged and
// unplugged (the device list changes; the engine's device check picks that up), each started one
// read on one reader thread that assembles its frames. A touchpad that cannot be read gives one log
// line naming it and the fix, and the rest go on. Main thread only, except that frames arrive on
// the reader thread.
class MultitouchLinux final : public Multitouch {
 public:
  MultitouchLinux(RegistroSistema& registro, std::unique_ptr<FuenteTouchpads> fuente,
                  AbridorTouchpad abrir = abrirTouchpadEvdev);
  ~MultitouchLinux() override;

  // Finds the touchpads and starts the reader thread, once; false while udev cannot be used.
  bool cargar(std::string& motivo) override;
  RefListaDispositivos crearListaDispositivos() override;
  void registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) override;
  void desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) override;
  void iniciarDispositivo(DispositivoMT d) override;
  void detenerDispositivo(DispositivoMT d) override;

  // Whether `d` is being read now (started, opened, not unplugged since).
  bool leyendo(DispositivoMT d);

 private:
  DispositivoMT idDe(const std::string& ruta);

  RegistroSistema& registro_;
  std::unique_ptr<FuenteTouchpads> fuente_;
  AbridorTouchpad abrir_;
  std::unique_ptr<LectorToques> lector_;
  // Device ids stay the same for one event node while the process runs.
  std::map<std::string, std::uintptr_t> ids_;
  std::map<std::uintptr_t, TouchpadPresente> porId_;
  std::map<std::uintptr_t, ReceptorCuadros*> receptores_;
  std::set<std::string> avisados_;  // nodes whose failure was logged and has not cleared since
  std::uintptr_t siguienteId_ = 1;
};

}  // namespace tramola::linux_
