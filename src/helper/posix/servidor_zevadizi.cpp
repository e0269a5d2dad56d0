#include "helper/posix/servidor_zevadizi.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tramola::posix {
namespace {

constexpr int kPrimerHeredado = 3;  // SD_LISTEN_FDS_START
// A helper that systemd starts because of a probe (below) may find the prober still holding the
// lock for a moment.
constexpr double kEsperaCerrojoHeredado = 1;

int opcion(int fd, int nombre) {
  int v = -1;
  socklen_t largo = sizeof v;
  if (::getsockopt(fd, SOL_SOCKET, nombre, &v, &largo) != 0) return -1;
  return v;
}

std::string sistema(const std::string& que) {
  return que + ": " + std::strerror(errno);
}

std::string carpetaDe(const std::string& ruta) {
  auto padre = std::filesystem::path(ruta).parent_path();
  return padre.empty() ? std::string(".") : padre.string();
}

// Whoever can write the folder could swap the socket, or its lock, for something else.
bool carpetaPropia(const std::string& carpeta, std::string& error) {
  struct stat st {};
  if (::lstat(carpeta.c_str(), &st) != 0) {
    error = sistema(carpeta);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    error = carpeta + " debe ser una carpeta de este usuario que nadie más pueda escribir";
    return false;
  }
  return true;
}

// Whether something listens on the socket at `dir`, found by connecting and hanging up at once.
// None, with `error`, when it cannot be told.
std::optional<bool> alguienEscucha(const sockaddr_un& dir, std::string& error) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = sistema("socket");
    return std::nullopt;
  }
  int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir);
  int e = errno;
  ::close(fd);
  // EAGAIN: listening, with its queue full.
  if (r == 0 || e == EAGAIN) return true;
  if (e == ECONNREFUSED || e == ENOENT) return false;
  errno = e;
  error = sistema(std::string("no se pudo probar ") + dir.sun_path);
  return std::nullopt;
}

}  // namespace

CerrojoSocket::~CerrojoSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool CerrojoSocket::tomar(const std::string& rutaSocket, double espera, std::string& error) {
  std::string ruta = rutaSocket + ".lock";
  // Never through a link, and never blocked by a FIFO planted in its place.
  int fd =
      ::open(ruta.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    error = sistema("no se pudo abrir " + ruta);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = ruta + " no es un archivo común";
    return false;
  }
  constexpr auto kPaso = std::chrono::milliseconds(20);
  for (double esperado = 0;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || esperado >= espera) {
      error = errno == EWOULDBLOCK ? "otro tramola-zevadizi ya atiende " + rutaSocket +
                                         " (tiene tomado " + ruta + ")"
                                   : sistema("no se pudo tomar " + ruta);
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(kPaso);
    esperado += std::chrono::duration<double>(kPaso).count();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

int socketHeredado(CerrojoSocket& cerrojo, std::string& error) {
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
  // The path systemd bound it to; none for a socket without one.
  sockaddr_un dir{};
  socklen_t largo = sizeof dir;
  constexpr auto kInicioRuta = offsetof(sockaddr_un, sun_path);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &largo) == 0 && largo > kInicioRuta &&
      dir.sun_path[0] != '\0') {
    std::string ruta(dir.sun_path, ::strnlen(dir.sun_path, largo - kInicioRuta));
    // No helper started by hand binds in a folder that others can write: nothing to guard there.
    std::string ajena;
    if (carpetaPropia(carpetaDe(ruta), ajena) &&
        !cerrojo.tomar(ruta, kEsperaCerrojoHeredado, error)) {
      return -1;
    }
  }
  return fd;
}

int escucharEn(const std::string& ruta, mode_t modo, std::optional<gid_t> grupo,
               CerrojoSocket& cerrojo, std::string& error) {
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  if (ruta.empty() || ruta.size() >= sizeof dir.sun_path) {
    error = "la ruta del socket es demasiado larga o está vacía: " + ruta;
    return -1;
  }
  std::memcpy(dir.sun_path, ruta.c_str(), ruta.size() + 1);
  std::string carpeta = carpetaDe(ruta);
  if (::mkdir(carpeta.c_str(), 0755) != 0 && errno != EEXIST) {
    error = sistema("no se pudo crear " + carpeta);
    return -1;
  }
  if (!carpetaPropia(carpeta, error) || !cerrojo.tomar(ruta, 0, error)) return -1;
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = ruta + " ya existe y no es un socket";
      return -1;
    }
    // Nobody holds the lock, yet somebody may still listen: systemd's own socket (its helper is
    // not running, or this connection starts it, to find nothing asked), or a helper that takes
    // no lock. Either way the socket is theirs.
    auto escucha = alguienEscucha(dir, error);
    if (!escucha) return -1;
    if (*escucha) {
      error = "ya hay quien escucha en " + ruta +
              " (¿el socket de systemd? systemctl stop tramola-zevadizi.socket lo libera)";
      return -1;
    }
    ::unlink(ruta.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = sistema("socket");
    return -1;
  }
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
    vigia_ = s_.descriptores_.vigilar(fd_, [debil] {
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
    auto responder = [this](const std::string& linea) { escribir(linea + "\n"); };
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

ServidorZevadizi::ServidorZevadizi(ColaPrincipal& cola, VigiaDescriptores& vigia,
                                   Zevadizi& zevadizi, PoliticaPares politica, int escucha,
                                   RegistroSistema& avisos)
    : cola_(cola),
      descriptores_(vigia),
      zevadizi_(zevadizi),
      politica_(std::move(politica)),
      escucha_(escucha),
      avisos_(avisos),
      rechazos_(cola, avisos) {
  ::fcntl(escucha_, F_SETFL, ::fcntl(escucha_, F_GETFL) | O_NONBLOCK);
  vigilarEscucha();
}

void ServidorZevadizi::vigilarEscucha() {
  vigia_ = descriptores_.vigilar(escucha_, [this] { aceptar(); });
}

void ServidorZevadizi::pausar(int error) {
  // The connection that could not be taken keeps the socket readable: watched on, it would wake
  // the loop again at once, for ever.
  vigia_.quitar();
  if (!agotado_) {
    agotado_ = true;
    avisos_.escribir(std::string("tramola-zevadizi: no se pueden aceptar conexiones (") +
                     std::strerror(error) + "); se vuelve a probar cada segundo");
  }
  cola_.publicarTras(kPausaAceptar, [debil = std::weak_ptr<ServidorZevadizi*>(yo_)] {
    if (auto yo = debil.lock()) (*yo)->vigilarEscucha();
  });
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
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // All taken, with a descriptor to spare (the kernel takes one before it looks): over.
        if (agotado_) {
          agotado_ = false;
          avisos_.escribir("tramola-zevadizi: de nuevo se aceptan conexiones");
        }
        return;
      }
      // Out of descriptors or memory, mostly: the connection waits, and is tried after a pause.
      pausar(errno);
      return;
    }
    if (auto rechazo = rechazoDePar(fd, politica_)) {
      ::close(fd);
      rechazos_.rechazado(rechazo->uid, rechazo->motivo);
      continue;
    }
    auto c = std::make_shared<Conexion>(*this, fd);
    conexiones_.emplace(c.get(), c);
    c->vigilar();
    zevadizi_.aceptar(c);
  }
}

}  // namespace tramola::posix
