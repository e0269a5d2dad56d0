#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <optional>
#include <string>

namespace tramola::entrada {

// Who the active local session of seat0 belongs to, as logind says on the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS when set): the user of seat0's ActiveSession, none when there is no
// active session or it is a remote one. Followed through the seat's PropertiesChanged; the
// daemon's loop polls fd() for eventos() and calls atender().
class SesionLogind {
 public:
  SesionLogind() = default;
  ~SesionLogind();
  SesionLogind(const SesionLogind&) = delete;
  SesionLogind& operator=(const SesionLogind&) = delete;

  // Connects and reads the active user; false with `error` when the bus cannot be reached.
  bool abrir(std::string& error);
  int fd() const;
  short eventos() const;
  // Milliseconds to the bus' own next time-out, or -1 for none.
  int espera() const;
  // Processes what the bus has; true when the active session may have changed (it was read
  // again).
  bool atender();
  std::optional<uid_t> usuario() const { return usuario_; }

 private:
  static int alCambiar(sd_bus_message* m, void* yo, sd_bus_error* e);
  void releer();

  sd_bus* bus_ = nullptr;
  bool cambio_ = false;
  std::optional<uid_t> usuario_;
};

}  // namespace tramola::entrada
