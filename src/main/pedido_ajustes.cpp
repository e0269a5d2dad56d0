/*
 * Lets one process ask a running copy to open its settings, over a Unix stream socket.
 * rutaPedidoAjustes() chooses the socket's path, ServidorAjustes::escuchar() binds it and has the
 * event loop call atender(), and pedirAjustes() is the asking side. One connection carries one
 * fixed request and, if it is accepted, one fixed reply.
 */
#include "main/pedido_ajustes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tramola {
namespace {

// Both sides compare whole messages, using sizeof minus the final null as the length: 8 bytes
// here, 6 in the reply.
constexpr char kPedido[] = "ajustes\n";
constexpr char kRespuesta[] = "listo\n";

bool direccion(const std::string& ruta, sockaddr_un& a) {
  a = sockaddr_un{};
  a.sun_family = AF_UNIX;
  // The path needs room for its final null; a longer one is refused, since cutting it would name
  // another file.
  if (ruta.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, ruta.c_str(), ruta.size() + 1);
  return true;
}

// A folder that only this user can enter: created if missing, refused when it is a link,
// someone else's, or open to others.
bool carpetaPrivada(const std::string& carpeta, std::string& motivo) {
  // A folder that already exists is no failure here; the checks below decide whether it will do.
  if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) {
    motivo = carpeta + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat() does not follow links, so a link fails the directory test. Mode 0700 passes, 0750 does
  // not.
  if (::lstat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0077) != 0) {
    motivo = carpeta + " no es una carpeta privada de este usuario";
    return false;
  }
  return true;
}

void esperarComoMucho(int fd, int milisegundos) {
  // 200 becomes 0 s and 200000 µs. The limit applies to each call, not to the whole exchange.
  timeval tv{milisegundos / 1000, (milisegundos % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

std::optional<std::string> rutaPedidoAjustes(std::string& motivo) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to the folder in /tmp.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tramola-ajustes";
  std::string carpeta = "/tmp/tramola-" + std::to_string(::getuid());
  if (!carpetaPrivada(carpeta, motivo)) return std::nullopt;
  return carpeta + "/ajustes";
}

std::unique_ptr<ServidorAjustes> ServidorAjustes::escuchar(posix::BuclePosix& bucle,
                                                           const std::string& ruta,
                                                           std::function<void()> alPedir,
                                                           std::string& motivo) {
  sockaddr_un a;
  if (!direccion(ruta, a)) {
    motivo = ruta + ": ruta demasiado larga";
    return nullptr;
  }
  // Non-blocking, so that atender() can accept until nothing is waiting and then return to the
  // loop.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    motivo = std::strerror(errno);
    return nullptr;
  }
  auto* dir = reinterpret_cast<sockaddr*>(&a);
  int r = ::bind(fd, dir, sizeof a);
  if (r != 0 && errno == EADDRINUSE) {
    // A live copy keeps its socket; one left by a copy that died is replaced.
    int prueba = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool viva = prueba >= 0 && ::connect(prueba, dir, sizeof a) == 0;
    if (prueba >= 0) ::close(prueba);
    if (viva) {
      ::close(fd);
      motivo = ruta + ": otra copia ya atiende los pedidos";
      return nullptr;
    }
    ::unlink(ruta.c_str());
    r = ::bind(fd, dir, sizeof a);
  }
  // The permissions are set before listen(), while no one can connect yet.
  if (r != 0 || ::chmod(ruta.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    // The text is taken before close(), which may change errno.
    motivo = ruta + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<ServidorAjustes> s(new ServidorAjustes(fd, ruta));
  s->alPedir_ = std::move(alPedir);
  // The raw pointer stays good when the unique_ptr is moved, and the destructor removes the watch
  // before anything else.
  s->vigilancia_ = bucle.vigilar(fd, [p = s.get()] { p->atender(); });
  return s;
}

ServidorAjustes::~ServidorAjustes() {
  // Goes first, so that the loop is not left watching a closed descriptor.
  vigilancia_.quitar();
  ::close(fd_);
  ::unlink(ruta_.c_str());
}

void ServidorAjustes::atender() {
  for (;;) {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    // Only this user's own processes may open its windows.
    ucred cred{};
    socklen_t largo = sizeof cred;
    bool propio = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &largo) == 0 &&
                  largo == sizeof cred && cred.uid == ::getuid();
    // The accepted socket blocks, and this runs inside the event loop: a silent client may hold up
    // each call for 200 ms at most.
    esperarComoMucho(c, 200);
    char buf[sizeof kPedido] = {};
    ssize_t n = propio ? ::recv(c, buf, sizeof buf - 1, 0) : -1;
    // Another user's connection arrives here with -1, and is closed without a reply.
    if (n == static_cast<ssize_t>(sizeof kPedido - 1) && std::memcmp(buf, kPedido, n) == 0) {
      // Runs before the reply, so "listo" tells the client that the callback has returned.
      if (alPedir_) alPedir_();
      ::send(c, kRespuesta, sizeof kRespuesta - 1, MSG_NOSIGNAL);
    }
    ::close(c);
  }
}

bool pedirAjustes(const std::string& ruta) {
  sockaddr_un a;
  if (!direccion(ruta, a)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Longer than the server's limit, because the reply waits for the callback there.
  esperarComoMucho(fd, 2000);
  bool listo = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, kPedido, sizeof kPedido - 1, MSG_NOSIGNAL) ==
          static_cast<ssize_t>(sizeof kPedido - 1)) {
    char buf[sizeof kRespuesta] = {};
    // MSG_WAITALL gathers the 6 bytes even if they come in pieces; a timeout or an early close
    // gives fewer and counts as no answer.
    listo = ::recv(fd, buf, sizeof buf - 1, MSG_WAITALL) ==
                static_cast<ssize_t>(sizeof kRespuesta - 1) &&
            std::memcmp(buf, kRespuesta, sizeof kRespuesta - 1) == 0;
  }
  ::close(fd);
  return listo;
}

}  // namespace tramola
