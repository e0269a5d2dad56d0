/*
 * Opens an evdev node through libevdev, describes its axes, slots and finger tools, and turns it
 * into a source of raw input events. abrirTouchpadEvdev() hands back either a ready OrigenEvdev or
 * the cause of failure, which lineaTouchpadIlegible() words for the log. The source's first read
 * begins with made-up events for the device's current state, so its consumer needs no separate way
 * to learn it; later reads carry only what the kernel reports.
 */
#include "backends/linux/evdev/touchpad_evdev_linux.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace tramola::linux_ {
namespace {

constexpr std::uint16_t kTeclasHerramienta[] = {
    BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP, BTN_TOOL_QUINTTAP};

// Stamps the event with the clock that abrirTouchpadEvdev() selects for the device, so made-up and
// real events share one time line. Nanoseconds are cut to microseconds: 1,234,567 ns becomes 1234.
input_event evento(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(ts.tv_sec);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(ts.tv_nsec / 1000);
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}

// Owns both the descriptor and the libevdev handle from construction on.
class OrigenEvdev final : public OrigenEventos {
 public:
  OrigenEvdev(int fd, libevdev* dev) : fd_(fd), dev_(dev) {}
  ~OrigenEvdev() override {
    // libevdev_free() does not close the descriptor, so it is closed separately.
    libevdev_free(dev_);
    ::close(fd_);
  }
  int descriptor() const override { return fd_; }

  // Appends to lote without clearing it and reads until the kernel has nothing left. Events
  // gathered before the device disappears stay in lote.
  Lectura leer(std::vector<input_event>& lote) override {
    if (!estadoDado_) {
      estado(lote);
      estadoDado_ = true;
    }
    input_event ev;
    for (;;) {
      int r = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &ev);
      if (r == LIBEVDEV_READ_STATUS_SUCCESS) {
        lote.push_back(ev);
      } else if (r == LIBEVDEV_READ_STATUS_SYNC) {
        // Events were lost: libevdev hands the difference to the current state instead, ending in
        // a SYN_REPORT; the SYN_DROPPED it returned first is not passed on.
        while (libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &ev) ==
               LIBEVDEV_READ_STATUS_SYNC) {
          lote.push_back(ev);
        }
      } else if (r == -EAGAIN) {
        return Lectura::bien;
      } else if (r == -EINTR) {
        continue;
      } else {
        return Lectura::desaparecio;  // ENODEV once unplugged
      }
    }
  }

 private:
  // The state the device is in when reading starts, as events: fingers already down count.
  void estado(std::vector<input_event>& lote) {
    // Without multitouch slots this is -1, so both the loop and the slot restore are skipped.
    const int ranuras = libevdev_get_num_slots(dev_);
    for (int s = 0; s < ranuras; ++s) {
      lote.push_back(evento(EV_ABS, ABS_MT_SLOT, s));
      for (auto codigo : {ABS_MT_TRACKING_ID, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}) {
        lote.push_back(evento(EV_ABS, static_cast<std::uint16_t>(codigo),
                              libevdev_get_slot_value(dev_, static_cast<unsigned>(s), codigo)));
      }
    }
    // The loop leaves the last slot selected, and the kernel reports ABS_MT_SLOT only when it
    // changes. With 5 slots and slot 0 current, the next position would otherwise be credited to
    // slot 4.
    if (ranuras > 0) {
      lote.push_back(evento(EV_ABS, ABS_MT_SLOT, libevdev_get_current_slot(dev_)));
    }
    for (std::uint16_t c : {ABS_X, ABS_Y}) {
      if (libevdev_has_event_code(dev_, EV_ABS, c)) {
        lote.push_back(evento(EV_ABS, c, libevdev_get_event_value(dev_, EV_ABS, c)));
      }
    }
    for (std::uint16_t c : kTeclasHerramienta) {
      if (libevdev_has_event_code(dev_, EV_KEY, c)) {
        lote.push_back(evento(EV_KEY, c, libevdev_get_event_value(dev_, EV_KEY, c)));
      }
    }
    // Closes the made-up state as one complete frame, ahead of the real events.
    lote.push_back(evento(EV_SYN, SYN_REPORT, 0));
  }

  int fd_;
  libevdev* dev_;
  bool estadoDado_ = false;
};

// An axis the device lacks gives a default Eje.
evdev::Eje eje(libevdev* dev, unsigned codigo) {
  const input_absinfo* a = libevdev_get_abs_info(dev, codigo);
  return a ? evdev::Eje{a->minimum, a->maximum} : evdev::Eje{};
}

}  // namespace

AperturaTouchpad abrirTouchpadEvdev(const std::string& ruta) {
  AperturaTouchpad a;
  // O_NONBLOCK is what lets leer() end with EAGAIN once the queue is empty instead of hanging in
  // the read.
  int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    a.error = errno;
    return a;
  }
  libevdev* dev = nullptr;
  if (int r = libevdev_new_from_fd(fd, &dev); r < 0) {
    ::close(fd);
    a.error = -r;
    return a;
  }
  libevdev_set_clock_id(dev, CLOCK_MONOTONIC);
  auto& d = a.descripcion;
  if (const char* n = libevdev_get_name(dev)) d.nombre = n;
  d.x = eje(dev, ABS_MT_POSITION_X);
  d.y = eje(dev, ABS_MT_POSITION_Y);
  d.xUnico = eje(dev, ABS_X);
  d.yUnico = eje(dev, ABS_Y);
  // Turns the -1 of a device without slots into 0.
  d.ranuras = std::max(libevdev_get_num_slots(dev), 0);
  // Keeps the highest finger count among the declared tools, whatever their order.
  for (std::uint16_t c : kTeclasHerramienta) {
    if (libevdev_has_event_code(dev, EV_KEY, c)) {
      d.dedosHerramienta = std::max(d.dedosHerramienta, evdev::dedosDeHerramienta(c));
    }
  }
  d.semiMultitouch = libevdev_has_property(dev, INPUT_PROP_SEMI_MT);
  // No OrigenEvdev exists yet to release the handle and descriptor, so a refusal frees both here.
  // error stays 0, and only motivo tells the cause.
  if (auto motivo = evdev::motivoNoUsable(d)) {
    a.motivo = *motivo;
    libevdev_free(dev);
    ::close(fd);
    return a;
  }
  // From here the source owns fd and dev; neither may be released separately.
  a.origen = std::make_unique<OrigenEvdev>(fd, dev);
  return a;
}

std::string lineaTouchpadIlegible(const std::string& ruta, const std::string& nombre,
                                  const AperturaTouchpad& a) {
  const std::string cual = ruta + (nombre.empty() ? "" : " (" + nombre + ")");
  // Checked first because a refused device carries no errno to explain.
  if (!a.motivo.empty())
    return "Tramola: el touchpad " + cual + " no sirve para gestos: " + a.motivo;
  if (a.error == EACCES || a.error == EPERM) {
    return "Tramola: no hay permiso para leer el touchpad " + cual +
           ". Con el paquete instalado lo lee sin pedir nada la sesión activa de esta máquina; "
           "desde otra, sumá tu usuario al grupo input (sudo usermod -aG input $USER) y volvé a "
           "iniciar la sesión";
  }
  return "Tramola: no se pudo abrir el touchpad " + cual + ": " + std::strerror(a.error);
}

}  // namespace tramola::linux_
