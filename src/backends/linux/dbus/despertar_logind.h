#pragma once

#include <memory>
#include <optional>

#include "backends/posix/bucle_posix.h"
#include "dbus/bus_dbus.h"
#include "platform/notificaciones.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::linux_ {

// The machine's wake-ups, from logind: its PrepareForSleep(false) signal on the system bus, sent
// on every resume, posts Notificacion::sistemaDesperto on the main loop. The bus is processed on
// that loop, so the notification's observers run there as everywhere else.
class DespertarLogind {
 public:
  // Follows `bus` (the system bus, or any bus where logind's name lives) until dropped. None when
  // the signal cannot be subscribed to, with one log line saying so.
  static std::unique_ptr<DespertarLogind> seguir(BusDbus bus, posix::BuclePosix& bucle,
                                                 CentroNotificaciones& notificaciones,
                                                 RegistroSistema& registro);
  ~DespertarLogind();
  DespertarLogind(const DespertarLogind&) = delete;
  DespertarLogind& operator=(const DespertarLogind&) = delete;

 private:
  DespertarLogind(BusDbus bus, CentroNotificaciones& n, RegistroSistema& r)
      : bus_(std::move(bus)), notificaciones_(n), registro_(r) {}
  static int alPrepararSuspension(sd_bus_message* m, void* yo, sd_bus_error* error);
  void alPoderLeer();

  BusDbus bus_;
  CentroNotificaciones& notificaciones_;
  RegistroSistema& registro_;
  RanuraDbus ranura_;
  Suscripcion vigia_;
};

}  // namespace tramola::linux_
