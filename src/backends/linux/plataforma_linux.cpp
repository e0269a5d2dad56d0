#include "backends/linux/plataforma_linux.h"

#include <X11/Xlib.h>

namespace tramola::linux_ {

EstadoTouchpads revisarTouchpads(FuenteTouchpads& fuente, const AbridorTouchpad& abrir) {
  EstadoTouchpads e;
  std::string error;
  if (!fuente.iniciar(error)) {
    e.problemas.push_back("Tramola: no se pueden buscar touchpads: " + error);
    return e;
  }
  for (const auto& t : fuente.presentes()) {
    ++e.presentes;
    auto a = abrir(t.ruta);
    if (a.origen) {
      ++e.legibles;
    } else {
      e.problemas.push_back(lineaTouchpadIlegible(t.ruta, t.nombre, a));
    }
  }
  return e;
}

std::unique_ptr<PlataformaLinux> PlataformaLinux::crear(const std::optional<std::string>& pantalla,
                                                        std::string& motivo) {
  std::unique_ptr<PlataformaLinux> p(new PlataformaLinux(nullptr));
  p->eventos = EventosX11::abrir(pantalla, p->posix.reloj, p->posix.registro, motivo);
  if (!p->eventos) return nullptr;
  return p;
}

PlataformaLinux::PlataformaLinux(std::unique_ptr<EventosX11> e)
    : multitouch(posix.registro, std::make_unique<TouchpadsUdev>()),
      eventos(std::move(e)),
      dock(posix.preferencias, posix.procesos, posix.registro) {}

Plataforma PlataformaLinux::plataforma(const Reemplazos& reemplazos) {
  // The desktop's own facilities in place of the machine's absent ones, then the caller's.
  Plataforma escritorio =
      posix.plataforma({.multitouch = &multitouch, .eventos = eventos.get(), .dock = &dock});
  return reemplazar(escritorio, reemplazos);
}

void PlataformaLinux::conectarAlBucle() {
  // Nothing is asked of the server but errors may come; a closed display ends the process through
  // Xlib's fatal-error handler, as with any X client.
  Display* dpy = eventos->pantalla();
  pantalla_ = posix.bucle.vigilar(ConnectionNumber(dpy), [dpy] {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
    }
  });
  std::string error;
  auto bus = BusDbus::abrir(BusDbus::Cual::sistema, error);
  if (!bus) {
    posix.registro.escribir(
        "Tramola: no se puede seguir el despertar del sistema: sin bus del "
        "sistema (" +
        error + ")");
    return;
  }
  despertar_ =
      DespertarLogind::seguir(std::move(*bus), posix.bucle, posix.notificaciones, posix.registro);
}

}  // namespace tramola::linux_
