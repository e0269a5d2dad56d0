#include "backends/linux/dbus/despertar_logind.h"

#include <exception>
#include <string>

namespace tramola::linux_ {

std::unique_ptr<DespertarLogind> DespertarLogind::seguir(BusDbus bus, posix::BuclePosix& bucle,
                                                         CentroNotificaciones& notificaciones,
                                                         RegistroSistema& registro) {
  std::unique_ptr<DespertarLogind> d(new DespertarLogind(std::move(bus), notificaciones, registro));
  sd_bus_slot* ranura = nullptr;
  int r = sd_bus_match_signal(d->bus_.get(), &ranura, "org.freedesktop.login1",
                              "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", &DespertarLogind::alPrepararSuspension, d.get());
  if (r < 0) {
    ErrorDbus e;
    registro.escribir("Tramola: no se puede seguir el despertar del sistema (logind): " +
                      e.texto(r));
    return nullptr;
  }
  d->ranura_.reset(ranura);
  d->vigia_ = bucle.vigilar(d->bus_.descriptor(), [yo = d.get()] { yo->alPoderLeer(); });
  // The subscription may still be queued: send it now rather than at the first wake-up.
  d->alPoderLeer();
  return d;
}

DespertarLogind::~DespertarLogind() {
  vigia_.quitar();
  ranura_.reset();
}

void DespertarLogind::alPoderLeer() {
  if (int r = bus_.procesar(); r < 0) {
    ErrorDbus e;
    registro_.escribir("Tramola: se cortó la conexión con logind; el despertar ya no se sigue (" +
                       e.texto(r) + ")");
    vigia_.quitar();
  }
}

int DespertarLogind::alPrepararSuspension(sd_bus_message* m, void* yo, sd_bus_error*) {
  int antesDeDormir = 0;
  if (sd_bus_message_read(m, "b", &antesDeDormir) < 0 || antesDeDormir) return 0;
  auto* d = static_cast<DespertarLogind*>(yo);
  try {
    d->notificaciones_.publicar(Notificacion::sistemaDesperto);
  } catch (const std::exception& e) {
    d->registro_.escribir(std::string("Tramola: el aviso de despertar falló: ") + e.what());
  } catch (...) {
    d->registro_.escribir("Tramola: el aviso de despertar falló");
  }
  return 0;
}

}  // namespace tramola::linux_
