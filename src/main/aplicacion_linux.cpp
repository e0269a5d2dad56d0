#include "main/aplicacion_linux.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"

namespace tramola {

EscritorioLinux buscarEscritorio(bool exigirTouchpad) {
  EscritorioLinux e;
  const char* pantalla = std::getenv("DISPLAY");
  if (!pantalla || !*pantalla) {
    e.motivo = "no hay pantalla X11 (DISPLAY está vacía)";
    return e;
  }
  std::string motivo;
  auto p = linux_::PlataformaLinux::crear(std::nullopt, motivo);
  if (!p) {
    e.motivo = motivo;
    return e;
  }
  if (exigirTouchpad) {
    linux_::TouchpadsUdev fuente;
    auto estado = linux_::revisarTouchpads(fuente, linux_::abrirTouchpadEvdev);
    if (estado.presentes == 0) {
      e.motivo = "no se encontró ningún touchpad";
      return e;
    }
    if (estado.legibles == 0) {
      e.motivo = "ningún touchpad se puede leer; hace falta pertenecer al grupo input (" +
                 std::to_string(estado.presentes) + " encontrado" +
                 (estado.presentes == 1 ? "" : "s") + ")";
      for (const auto& linea : estado.problemas) p->posix.registro.escribir(linea);
      return e;
    }
  }
  e.plataforma = std::move(p);
  return e;
}

int correrAplicacion(linux_::PlataformaLinux& p) {
  // Ctrl-C and the session's end stop the loop, so the engine is stopped in order.
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGINT);
  sigaddset(&senales, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);
  int fd = signalfd(-1, &senales, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    p.posix.registro.escribir("Tramola: no se pueden atender las señales de fin");
    return 1;
  }
  auto& bucle = p.posix.bucle;
  Suscripcion fin = bucle.vigilar(fd, [&] {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == sizeof info) {
    }
    bucle.detener();
  });

  Plataforma plataforma = p.plataforma();
  registrarValoresPorOmision(plataforma.preferencias);
  p.posix.preferencias.vigilar(bucle);
  p.conectarAlBucle();
  {
    Aplicacion app(plataforma);
    if (!plataforma.preferencias.booleano(ajuste::TRSinMotor.clave)) app.motor.arrancarMotor();
    plataforma.registro.escribir("Tramola: corriendo en este escritorio (Ctrl-C para salir)");
    bucle.ejecutar();
    app.motor.detenerMotor();
  }
  fin.quitar();
  ::close(fd);
  plataforma.registro.escribir("Tramola: terminó");
  return 0;
}

}  // namespace tramola
