#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>

namespace tramola::linux_ {

// Owning handles over sd-bus objects: each unrefs what it holds when dropped.
struct LiberarBus {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct LiberarRanura {
  void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
struct LiberarMensaje {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using RanuraDbus = std::unique_ptr<sd_bus_slot, LiberarRanura>;
using MensajeDbus = std::unique_ptr<sd_bus_message, LiberarMensaje>;

// An error of an sd-bus call, freed when dropped; its text for a log line.
class ErrorDbus {
 public:
  ErrorDbus() = default;
  ~ErrorDbus() { sd_bus_error_free(&e_); }
  ErrorDbus(const ErrorDbus&) = delete;
  ErrorDbus& operator=(const ErrorDbus&) = delete;
  sd_bus_error* operator&() { return &e_; }
  // The bus' message, else the text of the errno `r`.
  std::string texto(int r) const;

 private:
  sd_bus_error e_ = SD_BUS_ERROR_NULL;
};

// One connection to a message bus, used from one thread. The system and session buses come from
// the usual environment ($DBUS_SYSTEM_BUS_ADDRESS, $DBUS_SESSION_BUS_ADDRESS); an address names
// any other one, as tests do with a private bus.
class BusDbus {
 public:
  enum class Cual { sistema, sesion };

  // None when the bus cannot be reached, with the reason in `error`.
  static std::optional<BusDbus> abrir(Cual cual, std::string& error);
  static std::optional<BusDbus> abrirDireccion(const std::string& direccion, std::string& error);

  sd_bus* get() const { return bus_.get(); }
  // A descriptor that becomes readable when the bus has something to process.
  int descriptor() const { return sd_bus_get_fd(bus_.get()); }
  // Reads and dispatches everything pending, then sends what is queued. Negative errno when the
  // connection broke.
  int procesar();
  // Whether some connection owns `nombre` right now.
  bool tieneDueno(const char* nombre);

 private:
  explicit BusDbus(sd_bus* b) : bus_(b) {}
  std::unique_ptr<sd_bus, LiberarBus> bus_;
};

}  // namespace tramola::linux_
