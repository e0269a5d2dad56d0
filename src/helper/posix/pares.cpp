#include "helper/posix/pares.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "lid/protocolo_zevadizi.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace tramola::posix {
namespace {

// A descriptor closed on every path.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The supplementary groups the peer had when it connected.
std::vector<gid_t> gruposDelPar(int fd) {
  std::vector<gid_t> grupos(64);
  for (int intento = 0; intento < 2; ++intento) {
    socklen_t largo = static_cast<socklen_t>(grupos.size() * sizeof(gid_t));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, grupos.data(), &largo) == 0) {
      grupos.resize(largo / sizeof(gid_t));
      return grupos;
    }
    if (errno != ERANGE) break;
    grupos.resize(largo / sizeof(gid_t) + 1);
  }
  return {};
}

// The process id a pidfd refers to, from its fdinfo; none when it has ended.
std::optional<pid_t> pidDe(int pidfd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd));
  for (std::string linea; std::getline(info, linea);) {
    if (!linea.starts_with("Pid:")) continue;
    auto resto = linea.substr(4);
    resto.erase(0, resto.find_first_not_of(" \t"));
    auto pid = enteroDecimal(resto);
    if (!pid || *pid <= 0) return std::nullopt;
    return static_cast<pid_t>(*pid);
  }
  return std::nullopt;
}

// A descriptor of the peer process: the one the kernel recorded at connection, where it offers
// one; otherwise one opened by process id, which is as good only while that process lives.
int pidfdDelPar(int fd, pid_t pid) {
  int pidfd = -1;
  socklen_t largo = sizeof pidfd;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &largo) == 0 && pidfd >= 0) return pidfd;
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

std::optional<std::string> rechazoDeEjecutable(int fd, pid_t pidCredencial,
                                               const std::string& aplicacion) {
  Descriptor pidfd{pidfdDelPar(fd, pidCredencial)};
  if (pidfd.fd < 0) return "no se pudo identificar el proceso del cliente";
  auto pid = pidDe(pidfd.fd);
  if (!pid) return "el proceso del cliente ya terminó";
  struct stat suyo {};
  if (::stat(("/proc/" + std::to_string(*pid) + "/exe").c_str(), &suyo) != 0) {
    return "no se pudo leer el ejecutable del cliente";
  }
  // Still alive after the look: the process id was not recycled in between. A process
  // descriptor reads ready once its process has ended; asking it needs no right over the process
  // (a signal 0 would need CAP_KILL for another user's, which the service does not keep).
  pollfd termino{pidfd.fd, POLLIN, 0};
  int listo;
  do {
    listo = ::poll(&termino, 1, 0);
  } while (listo < 0 && errno == EINTR);
  if (listo != 0) return "el proceso del cliente ya terminó";
  struct stat esperado {};
  if (::stat(aplicacion.c_str(), &esperado) != 0) return "no se encuentra " + aplicacion;
  if (suyo.st_dev != esperado.st_dev || suyo.st_ino != esperado.st_ino) {
    return "el cliente no ejecuta " + aplicacion;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RechazoPar> rechazoDePar(int fd, const PoliticaPares& politica) {
  ucred cred{};
  socklen_t largo = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &largo) != 0 || largo != sizeof cred) {
    return RechazoPar{std::nullopt, "no se pudieron leer las credenciales del cliente"};
  }
  bool permitido = cred.uid == 0 || std::find(politica.uids.begin(), politica.uids.end(),
                                              cred.uid) != politica.uids.end();
  if (!permitido && politica.grupo) {
    auto grupos = gruposDelPar(fd);
    permitido = cred.gid == *politica.grupo ||
                std::find(grupos.begin(), grupos.end(), *politica.grupo) != grupos.end();
  }
  if (!permitido)
    return RechazoPar{cred.uid, "el usuario " + std::to_string(cred.uid) + " no está permitido"};
  if (!politica.aplicacion) return std::nullopt;
  auto motivo = rechazoDeEjecutable(fd, cred.pid, *politica.aplicacion);
  if (!motivo) return std::nullopt;
  return RechazoPar{cred.uid, std::move(*motivo)};
}

}  // namespace tramola::posix
