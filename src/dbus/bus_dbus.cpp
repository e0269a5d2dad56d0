/*
 * Opens sd-bus connections, pumps them and asks the bus daemon who owns a name. Both ways of
 * opening end in a BusDbus that owns the connection, or in none with the errno's text in `error`.
 */
#include "dbus/bus_dbus.h"

#include <cstring>

namespace tramola::linux_ {

std::string ErrorDbus::texto(int r) const {
  if (sd_bus_error_is_set(&e_) && e_.message) return e_.message;
  return std::strerror(r < 0 ? -r : r);
}

std::optional<BusDbus> BusDbus::abrir(Cual cual, std::string& error) {
  sd_bus* b = nullptr;
  int r = cual == Cual::sistema ? sd_bus_open_system(&b) : sd_bus_open_user(&b);
  if (r < 0) {
    error = std::strerror(-r);
    return std::nullopt;
  }
  return BusDbus(b);
}

std::optional<BusDbus> BusDbus::abrirDireccion(const std::string& direccion, std::string& error) {
  sd_bus* b = nullptr;
  int r = sd_bus_new(&b);
  if (r >= 0) r = sd_bus_set_address(b, direccion.c_str());
  // Makes the start perform the Hello handshake that a bus daemon requires of its clients.
  if (r >= 0) r = sd_bus_set_bus_client(b, 1);
  if (r >= 0) r = sd_bus_start(b);
  if (r < 0) {
    // Reached from whichever step failed first; `b` is still null if sd_bus_new did, which this
    // call accepts.
    sd_bus_flush_close_unref(b);
    error = std::strerror(-r);
    return std::nullopt;
  }
  return BusDbus(b);
}

int BusDbus::procesar() {
  int r;
  do {
    // Positive means progress was made and more may be waiting.
    r = sd_bus_process(bus_.get(), nullptr);
  } while (r > 0);
  if (r < 0) return r;
  return sd_bus_flush(bus_.get());
}

bool BusDbus::tieneDueno(const char* nombre) {
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  int r =
      sd_bus_call_method(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &respuesta, "s", nombre);
  // Owns the reply from here, so the early return frees it too.
  MensajeDbus m(respuesta);
  if (r < 0) return false;
  int tiene = 0;
  return sd_bus_message_read(m.get(), "b", &tiene) >= 0 && tiene;
}

}  // namespace tramola::linux_
