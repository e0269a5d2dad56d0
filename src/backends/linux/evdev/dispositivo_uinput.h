#pragma once

#include <memory>
#include <string>

#include "backends/linux/evdev/salida_uinput.h"

struct libevdev;
struct libevdev_uinput;

namespace tramola::linux_ {

// A virtual input device made through the kernel's uinput with libevdev, declaring the codes of a
// description (a virtual bus, so nothing takes it for hardware). Destroyed with the object: the
// kernel removes the device when its uinput descriptor closes, also when the process dies.
class DispositivoUinput final : public DestinoEvdev {
 public:
  static constexpr const char* kRuta = "/dev/uinput";

  // None when the device cannot be made, with the reason and the fix in `error`.
  static std::unique_ptr<DispositivoUinput> crear(const DescripcionDispositivo& descripcion,
                                                  std::string& error, const char* ruta = kRuta);
  ~DispositivoUinput() override;
  DispositivoUinput(const DispositivoUinput&) = delete;
  DispositivoUinput& operator=(const DispositivoUinput&) = delete;

  int escribir(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) override;

  // The device's event node (/dev/input/eventN), by which readers of input tell its events from
  // every other device's; empty when the kernel did not say.
  const std::string& nodo() const { return nodo_; }

 private:
  DispositivoUinput(int fd, libevdev* dev, libevdev_uinput* uinput);

  int fd_;
  libevdev* dev_;
  libevdev_uinput* uinput_;
  std::string nodo_;
};

}  // namespace tramola::linux_
