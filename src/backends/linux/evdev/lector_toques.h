#pragma once

#include <linux/input.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "evdev/ensamblador_toques.h"
#include "platform/multitouch.h"

namespace tramola::linux_ {

// Where one touchpad's events come from: the device through libevdev, or a pipe in tests.
class OrigenEventos {
 public:
  enum class Lectura { bien, desaparecio };
  virtual ~OrigenEventos() = default;
  // Readable when there are events.
  virtual int descriptor() const = 0;
  // Appends what can be read now without waiting, in order, to `lote`. After a loss of events the
  // origin appends the device's state as it is now instead, never the SYN_DROPPED itself.
  virtual Lectura leer(std::vector<input_event>& lote) = 0;
};

// One thread that reads every started touchpad, assembles each one's events into contact frames
// and hands them to the device's receiver, one frame at a time across all devices. A device that
// disappears (unplugged) is dropped by the thread itself. The thread sleeps in epoll until a
// device or another watched descriptor has something: no timer, no polling.
class LectorToques {
 public:
  // `otro`, when given, is watched too and `alPoderLeer` runs on the thread when it is readable
  // (the udev monitor of plugged and unplugged touchpads).
  LectorToques(int otro = -1, std::function<void()> alPoderLeer = {});
  ~LectorToques();
  LectorToques(const LectorToques&) = delete;
  LectorToques& operator=(const LectorToques&) = delete;

  // Starts reading `d`. Any thread but the reader's.
  void agregar(DispositivoMT d, std::unique_ptr<OrigenEventos> origen,
               const evdev::DescripcionTouchpad& descripcion);
  // Stops reading `d` and closes it; once it returns, no frame of `d` is delivered.
  void quitar(DispositivoMT d);
  // Where `d`'s frames go; none drops them. Once it returns, the previous receiver gets no frame.
  void fijarReceptor(DispositivoMT d, ReceptorCuadros* receptor);
  bool leyendo(DispositivoMT d);

 private:
  struct Entrada {
    std::unique_ptr<OrigenEventos> origen;
    evdev::EnsambladorToques ensamblador;
  };
  void correr();
  void atender(std::uintptr_t id);
  void quitarBajoCerrojo(std::uintptr_t id);

  int epoll_ = -1;
  int despertador_ = -1;
  int otro_ = -1;
  std::function<void()> alPoderLeerOtro_;

  std::mutex m_;
  std::map<std::uintptr_t, Entrada> entradas_;
  std::map<std::uintptr_t, ReceptorCuadros*> receptores_;
  std::vector<input_event> lote_;  // reader thread only, kept between reads
  std::atomic<bool> seguir_{true};
  std::thread hilo_;
};

}  // namespace tramola::linux_
