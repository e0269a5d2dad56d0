// tramola-teclas: holds Tramola's key grabs on X11 and asks the application about each press.
// Started by the application, never by hand.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "backends/linux/x11/protocolo_teclas.h"
#include "backends/linux/x11/servidor_teclas_x11.h"
#include "main/lector_opciones.h"

namespace {

constexpr const char* kUso =
    "Uso: tramola-teclas --canal FD --padre PID --pantalla PANTALLA\n"
    "\n"
    "Toma las teclas de Tramola en X11 y le pregunta a la aplicación por cada una; si no contesta\n"
    "a tiempo, la deja pasar. Lo inicia tramola, no se usa a mano.\n"
    "\n"
    "  --canal FD           el socket por el que habla con la aplicación\n"
    "  --padre PID          la aplicación: si termina, este proceso también\n"
    "  --pantalla PANTALLA  la pantalla X11\n";

std::string numero(const std::string& v, long& destino) {
  try {
    std::size_t fin = 0;
    destino = std::stol(v, &fin);
    if (fin == v.size() && destino >= 0) return {};
  } catch (...) {
  }
  return "no es un número: " + v;
}

}  // namespace

int main(int argc, char** argv) {
  long fd = -1, padre = -1;
  std::string pantalla;
  tramola::LectorOpciones lector("tramola-teclas", kUso);
  lector.conValor("--canal", [&](const std::string& v) { return numero(v, fd); })
      .conValor("--padre", [&](const std::string& v) { return numero(v, padre); })
      .conValor("--pantalla", [&](const std::string& v) {
        pantalla = v;
        return std::string();
      });
  if (auto salida =
          lector.leer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr)) {
    return *salida;
  }
  if (fd < 0 || padre <= 0 || pantalla.empty()) {
    return lector.malUso(std::cerr, "faltan --canal, --padre o --pantalla");
  }
  // Ends with the application, even one killed outright: its grabs must not outlive it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(padre)) return 0;
  // A terminal's job control must never stop the process that holds the keyboard.
  ::signal(SIGTSTP, SIG_IGN);
  ::signal(SIGTTIN, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  std::string error;
  auto servidor = tramola::linux_::ServidorTeclasX11::crear(pantalla, static_cast<int>(fd), error);
  if (!servidor) {
    tramola::linux_::CanalTeclas(static_cast<int>(fd))
        .enviar(tramola::linux_::protocolo_teclas::registro(
            "Tramola: el proceso de las teclas no puede seguir: " + error));
    return 1;
  }
  const int estado = servidor->ejecutar();
  // Without closing the display: with its server gone, closing it could wait for ever. The
  // kernel closes the connection, and the server drops the grabs with it.
  ::_exit(estado);
}
