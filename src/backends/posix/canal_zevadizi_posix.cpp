/*
 * Sends requests over a Unix stream socket and matches each newline-ended reply to the oldest
 * waiting request. Proxies pass their calls to the Estado they share with their connection; the
 * first call opens the socket and has the loop watch it, and the loop then reads the replies.
 * Requests wait in one queue, so replies must come in the order of sending. A failed send, a bad
 * reply, end of file and a missed deadline all end in romper. Estado takes no lock, so sending
 * belongs on the loop's thread.
 */
#include "backends/posix/canal_zevadizi_posix.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace tramola::posix {
namespace {

// Far longer than a status line; a longer one is not an answer.
constexpr std::size_t kRespuestaMaxima = 4096;

std::string describir(int e, const std::string& ruta) {
  switch (e) {
    case ENOENT:
      return "no hay ningún ayudante escuchando en " + ruta;
    case ECONNREFUSED:
      return "el ayudante no atiende en " + ruta;
    case EACCES:
    case EPERM:
      return "sin permiso para conectarse a " + ruta;
    default:
      return std::string(std::strerror(e)) + " (" + ruta + ")";
  }
}

// A connected stream socket to `ruta`, or -1 with errno set.
int conectarA(const std::string& ruta) {
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  // The terminator must fit too: with Linux's 108-byte sun_path, a path of 107 bytes passes and
  // one of 108 is refused.
  if (ruta.size() >= sizeof dir.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(dir.sun_path, ruta.c_str(), ruta.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    // close may overwrite errno, which enviar turns into the message for the user.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  // A helper that stops reading must not hang the application on a write.
  timeval plazo{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &plazo, sizeof plazo);
  return fd;
}

}  // namespace

std::string rutaSocketZevadizi() {
  // A variable set to nothing counts as unset.
  const char* v = std::getenv("TRAMOLA_ZEVADIZI_SOCKET");
  return v && *v ? v : kSocketZevadizi;
}

// Owned jointly by the connection and its proxies. Callbacks left with the loop hold it weakly, so
// a pending timer doesn't keep it alive.
struct CanalZevadiziPosix::Estado : std::enable_shared_from_this<Estado> {
  struct Pendiente {
    ZevadiziTapa::Respuesta respuesta;
    std::function<void(const Error&)> alError;
  };

  Estado(BuclePosix& b, std::string r, double p, std::function<void()> f)
      : bucle(b), ruta(std::move(r)), plazo(p), alCerrar(std::move(f)) {}
  ~Estado() { soltar(); }

  BuclePosix& bucle;
  std::string ruta;
  double plazo;
  std::function<void()> alCerrar;
  int fd = -1;
  Suscripcion vigia;
  std::string entrada;
  std::deque<Pendiente> pendientes;
  bool viva = true;                  // the application still holds it
  bool cerrada = false;              // broken: every later message fails
  std::optional<std::string> fallo;  // why it is breaking, until it is broken
  std::uint64_t respondidas = 0;     // answers read so far

  void soltar() {
    // The watch goes before the descriptor: once closed, its number may be reused for something
    // unrelated. Resetting fd to -1 keeps a second call from closing it again.
    vigia.quitar();
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Later, on the loop, and only while the application holds the connection.
  void avisar(std::function<void()> f) {
    std::weak_ptr<Estado> debil = shared_from_this();
    bucle.publicar([debil, f = std::move(f)] {
      // The lock keeps the state alive while f runs, which is what lets fallar capture a bare
      // this.
      auto e = debil.lock();
      if (e && e->viva) f();
    });
  }

  // Fails what waits for an answer, then says the connection is gone.
  void romper(const std::string& motivo) {
    if (cerrada) return;
    // Set before any callback runs, so a message sent from one takes the closed branch of enviar
    // instead of joining the queue being failed.
    cerrada = true;
    soltar();
    auto yo = shared_from_this();  // a callback may drop the application's hold
    auto pendientesAhora = std::move(pendientes);
    pendientes.clear();
    for (auto& p : pendientesAhora) {
      // Looked at before each callback: the one before may have destroyed the connection, and the
      // remaining messages are then dropped silently.
      if (!viva) return;
      auto f = p.alError;
      f(Error{motivo});
    }
    if (!viva) return;
    auto f = alCerrar;
    f();
  }

  void leer() {
    auto yo = shared_from_this();
    char buf[1024];
    // The socket itself is blocking; MSG_DONTWAIT makes a wake-up with nothing to read return to
    // the loop instead of stalling it.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return romper("el ayudante cerró la conexión");
    entrada.append(buf, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one: "a\nb" handles "a" and keeps "b" until its
    // newline arrives.
    for (;;) {
      auto fin = entrada.find('\n');
      if (fin == std::string::npos) break;
      std::string linea = entrada.substr(0, fin);
      entrada.erase(0, fin + 1);
      if (pendientes.empty() || !leerLineaEstado(linea)) {
        return romper("el ayudante respondió algo que no es una línea de estado");
      }
      auto p = std::move(pendientes.front());
      pendientes.pop_front();
      ++respondidas;
      // Armed after the count goes up, so the new timer carries the new number, and before the
      // callback: a message sent from there finds the queue occupied and doesn't arm a second
      // timer.
      if (!pendientes.empty()) vigilarPlazo();
      p.respuesta(linea);
      if (!viva || cerrada) return;
    }
    // Only the unfinished tail is measured: 4096 bytes may still wait for a newline, 4097 break
    // the connection.
    if (entrada.size() > kRespuestaMaxima)
      romper("el ayudante respondió una línea demasiado larga");
  }

  // The first message waiting gets `plazo` from now (from its sending, or from the answer before
  // it): a helper that answers nothing for that long is taken for gone.
  void vigilarPlazo() {
    std::weak_ptr<Estado> debil = shared_from_this();
    // Timers are not cancelled but outdated by the count: one armed at 3 does nothing once a
    // fourth answer has made it 4.
    bucle.publicarTras(plazo, [debil, n = respondidas] {
      auto e = debil.lock();
      if (!e || !e->viva || e->cerrada || e->respondidas != n || e->pendientes.empty()) return;
      char segundos[32];
      std::snprintf(segundos, sizeof segundos, "%g", e->plazo);
      e->romper("el ayudante no respondió en " + std::string(segundos) + " s");
    });
  }

  // Answers are never given inside the call that sends: the failure comes later, on the loop.
  void fallar(std::string motivo, ZevadiziTapa::Respuesta respuesta,
              std::function<void(const Error&)> alError) {
    // From here until romper runs, later messages join the queue without touching the socket, so
    // failures are reported in the order of sending.
    fallo = std::move(motivo);
    pendientes.push_back({std::move(respuesta), std::move(alError)});
    avisar([this] { romper(*fallo); });
  }

  void enviar(const PedidoZevadizi& pedido, ZevadiziTapa::Respuesta respuesta,
              std::function<void(const Error&)> alError) {
    if (cerrada) {
      avisar([alError] { alError(Error{"la conexión con el ayudante se cerró"}); });
      return;
    }
    if (fallo) {
      // Failed with the others, shortly.
      pendientes.push_back({std::move(respuesta), std::move(alError)});
      return;
    }
    if (fd < 0) {
      fd = conectarA(ruta);
      if (fd < 0) return fallar(describir(errno, ruta), std::move(respuesta), std::move(alError));
      // A strong reference would let the watch keep alive the very state that has to remove it.
      std::weak_ptr<Estado> debil = shared_from_this();
      vigia = bucle.vigilar(fd, [debil] {
        if (auto e = debil.lock()) e->leer();
      });
    }
    std::string linea = textoPedido(pedido) + "\n";
    std::size_t hecho = 0;
    // A stream may take only part of the line per call. MSG_NOSIGNAL turns a closed peer into an
    // error instead of a SIGPIPE that could end the process. When the send timeout expires, the
    // connection is given up, since another request would run into the half-sent line.
    while (hecho < linea.size()) {
      ssize_t r = ::send(fd, linea.data() + hecho, linea.size() - hecho, MSG_NOSIGNAL);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return fallar(describir(errno, ruta), std::move(respuesta), std::move(alError));
      hecho += static_cast<std::size_t>(r);
    }
    pendientes.push_back({std::move(respuesta), std::move(alError)});
    // With others ahead, leer arms the timer when this message reaches the front.
    if (pendientes.size() == 1) vigilarPlazo();
  }
};

namespace {

class ProxyPosix final : public ZevadiziTapa {
 public:
  ProxyPosix(std::shared_ptr<CanalZevadiziPosix::Estado> e, std::function<void(const Error&)> f)
      : e_(std::move(e)), alError_(std::move(f)) {}
  void configurar(bool activo, std::int64_t minutosBateria, std::int64_t minutosEnchufada,
                  std::int64_t bateriaMinima, Respuesta respuesta) override {
    e_->enviar(
        {PedidoZevadizi::Tipo::configurar, activo, minutosBateria, minutosEnchufada, bateriaMinima},
        std::move(respuesta), alError_);
  }
  void estado(Respuesta respuesta) override { e_->enviar({}, std::move(respuesta), alError_); }

 private:
  std::shared_ptr<CanalZevadiziPosix::Estado> e_;
  std::function<void(const Error&)> alError_;
};

class ConexionPosix final : public ConexionZevadizi {
 public:
  explicit ConexionPosix(std::shared_ptr<CanalZevadiziPosix::Estado> e) : e_(std::move(e)) {}
  ~ConexionPosix() override {
    // Proxies may keep the state alive after this, so the flag is what silences callbacks already
    // posted.
    e_->viva = false;
    e_->soltar();
  }
  std::unique_ptr<ZevadiziTapa> proxy(std::function<void(const Error&)> alError) override {
    return std::make_unique<ProxyPosix>(e_, std::move(alError));
  }

 private:
  std::shared_ptr<CanalZevadiziPosix::Estado> e_;
};

}  // namespace

// Opens no socket yet. Only the latest connection is remembered for responde, and weakly, so the
// channel doesn't prolong its life.
std::unique_ptr<ConexionZevadizi> CanalZevadiziPosix::conectar(std::function<void()> alCerrar) {
  auto e = std::make_shared<Estado>(bucle_, ruta_, plazo_, std::move(alCerrar));
  ultima_ = e;
  return std::make_unique<ConexionPosix>(e);
}

bool CanalZevadiziPosix::responde() {
  // A connection that has sent nothing has fd at -1 and falls through to the probe.
  if (auto e = ultima_.lock(); e && e->viva && e->fd >= 0 && !e->cerrada) return true;
  int fd = conectarA(ruta_);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

EstadoServicio ServicioZevadiziPosix::estadoRegistro() {
  return canal_.responde() ? EstadoServicio::habilitado : EstadoServicio::noEncontrado;
}

std::optional<Error> ServicioZevadiziPosix::registrar() {
  // Calling an empty std::function would throw. Every path returns an error, so registering never
  // reports success.
  if (queFalta_) {
    if (auto falta = queFalta_()) return Error{*falta};
  }
  return Error{kComoInstalarZevadizi};
}

}  // namespace tramola::posix
