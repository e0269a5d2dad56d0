/*
 * Gives the first reason that applies for refusing a connected peer; the session test comes last,
 * after the credentials were read and rechazoDePar raised nothing.
 */
#include "entrada/pares_entrada.h"

#include <sys/socket.h>

namespace tramola::entrada {

std::optional<std::string> rechazoDeCliente(int fd, const posix::PoliticaPares& pares,
                                            bool conSesion, std::optional<uid_t> activo) {
  ucred cred{};
  socklen_t largo = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &largo) != 0 || largo != sizeof cred) {
    return "no se pudieron leer sus credenciales";
  }
  if (auto rechazo = posix::rechazoDePar(fd, pares)) return rechazo->motivo;
  // An empty activo differs from any uid, so without an active session only root gets through.
  if (conSesion && cred.uid != 0 && activo != cred.uid) {
    return activo ? "no es el usuario de la sesión activa (uid " + std::to_string(*activo) + ")"
                  : "no hay una sesión local activa en seat0";
  }
  return std::nullopt;
}

}  // namespace tramola::entrada
