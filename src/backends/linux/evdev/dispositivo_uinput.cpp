/*
 * Makes a virtual input device by opening the uinput node, describing the device in a libevdev
 * object and creating it from the two. crear() does every step that can fail, so an object exists
 * only with a working device, and it owns the descriptor, the description and the uinput handle
 * until its destructor.
 */
#include "backends/linux/evdev/dispositivo_uinput.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tramola::linux_ {
namespace {

std::string motivoApertura(const char* ruta, int err) {
  const std::string r = ruta;
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no existe " + r + " (cargá el módulo con «sudo modprobe uinput»)";
    case EACCES:
    case EPERM:
      // No group is given it any more: the package's input service writes it for Tramola.
      return "no se puede escribir en " + r +
             " (es del servicio de teclado tramola-entrada, por el que salen los gestos cuando "
             "contesta)";
    default:
      return "no se puede abrir " + r + ": " + std::strerror(err);
  }
}

}  // namespace

std::unique_ptr<DispositivoUinput> DispositivoUinput::crear(const DescripcionDispositivo& d,
                                                            std::string& error, const char* ruta) {
  const int fd = ::open(ruta, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = motivoApertura(ruta, errno);
    return nullptr;
  }
  libevdev* dev = libevdev_new();
  libevdev_set_name(dev, std::string(d.nombre).c_str());
  libevdev_set_id_bustype(dev, BUS_VIRTUAL);
  // Both lists are declared alike. The null data suits key-like codes; libevdev refuses an EV_ABS
  // code without its axis ranges.
  for (const auto* lista : {&d.escritos, &d.paraClasificar}) {
    for (const auto& c : *lista) {
      libevdev_enable_event_type(dev, c.tipo);
      libevdev_enable_event_code(dev, c.tipo, c.codigo, nullptr);
    }
  }
  libevdev_uinput* uinput = nullptr;
  // libevdev does not close a descriptor it was handed, so closing it stays with this class, here
  // on failure and otherwise in the destructor.
  const int r = libevdev_uinput_create_from_device(dev, fd, &uinput);
  if (r < 0) {
    error = std::string("no se pudo crear el dispositivo virtual en ") + ruta + ": " +
            std::strerror(-r);
    libevdev_free(dev);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DispositivoUinput>(new DispositivoUinput(fd, dev, uinput));
}

DispositivoUinput::DispositivoUinput(int fd, libevdev* dev, libevdev_uinput* uinput)
    : fd_(fd), dev_(dev), uinput_(uinput) {
  // The node can be null, which a std::string must not be assigned.
  if (const char* n = libevdev_uinput_get_devnode(uinput_)) nodo_ = n;
}

DispositivoUinput::~DispositivoUinput() {
  // Goes first, because destroying the device still uses fd_.
  libevdev_uinput_destroy(uinput_);
  libevdev_free(dev_);
  ::close(fd_);
}

// Adds no SYN_REPORT: the caller writes it to end each group of events.
int DispositivoUinput::escribir(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  return libevdev_uinput_write_event(uinput_, tipo, codigo, valor);
}

}  // namespace tramola::linux_
