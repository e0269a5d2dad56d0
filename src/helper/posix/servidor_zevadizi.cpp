#include "helper/posix/servidor_zevadizi.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tramola::posix {
namespace {

constexpr int kPrimerHeredado = 3;  // SD_LISTEN_FDS_START

int opcion(int fd, int nombre) {
  int v = -1;
  socklen_t largo = sizeof v;
  if (::getsockopt(fd, SOL_SOCKET, nombre, &v, &largo) != 0) return -1;
  return v;
}

std::string sistema(const std::string& que) {
  return que + ": " + std::strerror(errno);
}

}  // namespace

int socketHeredado(std::string& error) {
  const char* pid = std::getenv("LISTEN_PID");
  const char* cuantos = std::getenv("LISTEN_FDS");
  if (!pid || !cuantos) return -1;
  auto p = enteroDecimal(pid);
  auto n = enteroDecimal(cuantos);
  if (!p || *p != ::getpid() || !n || *n < 1) return -1;
  // Not for the programs this one starts.
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  int fd = kPrimerHeredado;
  if (opcion(fd, SO_DOMAIN) != AF_UNIX || opcion(fd, SO_TYPE) != SOCK_STREAM ||
      opcion(fd, SO_ACCEPTCONN) != 1) {
    error = "el descriptor que pasó systemd no es un socket Unix de flujo escuchando";
    return -1;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int escucharEn(const std::string& ruta, mode_t modo, std::optional<gid_t> grupo,
               std::string& error) {
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  if (ruta.empty() || ruta.size() >= sizeof dir.sun_path) {
    error = "la ruta del socket es demasiado larga o está vacía: " + ruta;
    return -1;
  }
  auto padre = std::filesystem::path(ruta).parent_path();
  std::string carpeta = padre.empty() ? std::string(".") : padre.string();
  if (::mkdir(carpeta.c_str(), 0755) != 0 && errno != EEXIST) {
    error = sistema("no se pudo crear " + carpeta);
    return -1;
  }
  struct stat st {};
  if (::lstat(carpeta.c_str(), &st) != 0) {
    error = sistema(carpeta);
    return -1;
  }
  // Whoever can write the folder could swap the socket for something else.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    error = carpeta + " debe ser una carpeta de este usuario que nadie más pueda escribir";
    return -1;
  }
  if (::lstat(ruta.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = ruta + " ya existe y no es un socket";
      return -1;
    }
    ::unlink(ruta.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = sistema("socket");
    return -1;
  }
  std::memcpy(dir.sun_path, ruta.c_str(), ruta.size() + 1);
  // Nobody may connect before the mode and group below are set.
  mode_t antes = ::umask(0177);
  int r = ::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir);
  ::umask(antes);
  if (r != 0 || (grupo && ::chown(ruta.c_str(), static_cast<uid_t>(-1), *grupo) != 0) ||
      ::chmod(ruta.c_str(), modo) != 0 || ::listen(fd, 16) != 0) {
    error = sistema("no se pudo escuchar en " + ruta);
    ::close(fd);
    return -1;
  }
  return fd;
}

class ServidorZevadizi::Conexion final : public ClienteZevadizi,
                                         public std::enable_shared_from_this<Conexion> {
 public:
  Conexion(ServidorZevadizi& s, int fd) : s_(s), fd_(fd) {}
  ~Conexion() override { soltar(); }

  void vigilar() {
    std::weak_ptr<Conexion> debil = shared_from_this();
    vigia_ = s_.bucle_.vigilar(fd_, [debil] {
      if (auto c = debil.lock()) c->leer();
    });
  }

  // Replaced by a newer client: closed without a word to the helper.
  void invalidar() override {
    soltar();
    s_.quitar(this);
  }

 private:
  void soltar() {
    vigia_.quitar();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Gone, by the peer's doing or for a malformed request: the helper hears of it.
  void cerrar() {
    auto yo = shared_from_this();
    soltar();
    s_.quitar(this);
    s_.zevadizi_.desconectado(*this);
  }

  void leer() {
    char buf[512];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return cerrar();
    entrada_.append(buf, static_cast<std::size_t>(n));
    auto yo = shared_from_this();
    for (;;) {
      auto fin = entrada_.find('\n');
      if (fin == std::string::npos) break;
      // The line and its line feed within the limit, or the request is malformed.
      auto pedido = fin < kLargoMaximoPedido ? leerPedido(std::string_view(entrada_).substr(0, fin))
                                             : std::nullopt;
      entrada_.erase(0, fin + 1);
      if (!pedido) return cerrar();
      atender(*pedido);
      if (fd_ < 0) return;
    }
    if (entrada_.size() >= kLargoMaximoPedido) cerrar();
  }

  void atender(const PedidoZevadizi& p) {
    auto responder = [this](std::string linea) { escribir(linea + "\n"); };
    if (p.tipo == PedidoZevadizi::Tipo::estado) {
      s_.zevadizi_.estado(responder);
    } else {
      s_.zevadizi_.configurar(p.activo, p.minutosBateria, p.minutosEnchufada, p.bateriaMinima,
                              responder);
    }
  }

  // Never waits on a client: one that does not read its answers is let go.
  void escribir(const std::string& s) {
    if (fd_ < 0) return;
    ssize_t r;
    do {
      r = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r != static_cast<ssize_t>(s.size())) cerrar();
  }

  ServidorZevadizi& s_;
  int fd_;
  Suscripcion vigia_;
  std::string entrada_;
};

ServidorZevadizi::ServidorZevadizi(BuclePosix& bucle, Zevadizi& zevadizi, PoliticaPares politica,
                                   int escucha, RegistroSistema& avisos)
    : bucle_(bucle),
      zevadizi_(zevadizi),
      politica_(std::move(politica)),
      escucha_(escucha),
      avisos_(avisos) {
  ::fcntl(escucha_, F_SETFL, ::fcntl(escucha_, F_GETFL) | O_NONBLOCK);
  vigia_ = bucle_.vigilar(escucha_, [this] { aceptar(); });
}

ServidorZevadizi::~ServidorZevadizi() {
  vigia_.quitar();
  conexiones_.clear();
  ::close(escucha_);
}

void ServidorZevadizi::quitar(Conexion* c) {
  conexiones_.erase(c);
}

void ServidorZevadizi::aceptar() {
  for (;;) {
    int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: all taken; anything else: tried again on the next wake-up
    }
    if (auto rechazo = rechazoDePar(fd, politica_)) {
      ::close(fd);
      avisos_.escribir("tramola-zevadizi: conexión rechazada: " + *rechazo);
      continue;
    }
    auto c = std::make_shared<Conexion>(*this, fd);
    conexiones_.emplace(c.get(), c);
    c->vigilar();
    zevadizi_.aceptar(c);
  }
}

}  // namespace tramola::posix
