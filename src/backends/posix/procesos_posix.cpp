#include "backends/posix/procesos_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

extern char** environ;

namespace tramola::posix {
namespace {

// A descriptor closed on every path.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { cerrar(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void poner(int fd) {
    cerrar();
    fd_ = fd;
  }
  void cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Starts `ruta` with `args`; its standard output goes to `salida` (-1: the null device). With
// `grupoPropio` it leads a process group of its own, so that what it starts can be killed with it.
// Returns the child's pid, or -1.
pid_t iniciar(const std::string& ruta, const std::vector<std::string>& args, int salida,
              bool grupoPropio) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(ruta.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  if (posix_spawn_file_actions_init(&acciones) != 0) return -1;
  posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (salida >= 0) {
    posix_spawn_file_actions_adddup2(&acciones, salida, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // A caller that blocks its stop signals to read them from a descriptor, or ignores SIGPIPE,
  // would otherwise pass that on: a child that cannot be stopped with SIGTERM.
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  sigset_t ninguna, todas;
  sigemptyset(&ninguna);
  sigfillset(&todas);
  posix_spawnattr_setsigmask(&atributos, &ninguna);
  posix_spawnattr_setsigdefault(&atributos, &todas);
  short banderas = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (grupoPropio) {
    posix_spawnattr_setpgroup(&atributos, 0);
    banderas |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&atributos, banderas);
  pid_t pid = -1;
  int e = posix_spawn(&pid, ruta.c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawnattr_destroy(&atributos);
  posix_spawn_file_actions_destroy(&acciones);
  return e == 0 ? pid : -1;
}

// fork as the child in between may call it: that child is the copy of a process with many
// threads, where only async-signal-safe calls may be made, and fork runs the handlers libraries
// register for it, which take their locks; _Fork runs none.
pid_t bifurcarSinManejadores() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  return ::_Fork();
#else
  return ::fork();
#endif
}

// Starts `ruta` with `args` as a grandchild: the child in between forks it and exits at once, and
// is reaped here, so the program is nobody's child here and never lingers as a zombie of this
// process; its new parent (the session's subreaper, or init) reaps it. Its standard streams go to
// the null device and it starts with no signal blocked or ignored. Whether it reached exec.
bool iniciarSuelto(const std::string& ruta, const std::vector<std::string>& args) {
  // Made before forking: between fork and exec only async-signal-safe calls are made.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(ruta.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  sigset_t ninguna;
  sigemptyset(&ninguna);
  // Written by the grandchild only when exec fails; closed by a successful exec.
  int aviso[2];
  if (::pipe2(aviso, O_CLOEXEC) != 0) return false;
  pid_t medio = ::fork();
  if (medio < 0) {
    ::close(aviso[0]);
    ::close(aviso[1]);
    return false;
  }
  if (medio == 0) {
    pid_t nieto = bifurcarSinManejadores();
    if (nieto != 0) ::_exit(nieto < 0 ? 1 : 0);
    int nulo = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && nulo >= 0; ++fd) ::dup2(nulo, fd);
    if (nulo > 2) ::close(nulo);
    struct sigaction omision {};
    omision.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &omision, nullptr);
    ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    ::execve(ruta.c_str(), argv.data(), environ);
    int e = errno;
    [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(aviso[1]);
  int estado = 0;
  while (::waitpid(medio, &estado, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do {
    n = ::read(aviso[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(aviso[0]);
  // Nothing read: the grandchild reached exec. A child in between that could not fork wrote
  // nothing either, but ended with status 1.
  return n == 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

void agregarSalida(ResultadoProceso& r, const char* buf, std::size_t n, std::size_t limite) {
  // Read to the end whatever the limit, so the child never blocks on a full pipe.
  r.salida.append(buf, std::min(n, limite - std::min(limite, r.salida.size())));
}

int estadoDe(int estado) {
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

int esperar(pid_t pid) {
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return estadoDe(estado);
}

// Waits for `pid` for at most `plazo` seconds, reading its output from `lectura` (-1: none) up to
// `limite`. A child that is not done by then, or that left behind something still holding its
// output, is killed with its whole process group.
void esperarConPlazo(pid_t pid, int lectura, std::size_t limite, double plazo,
                     ResultadoProceso& r) {
  using Reloj = std::chrono::steady_clock;
  auto fin = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(
                                std::chrono::duration<double>(std::max(0.0, plazo)));
  // Readable once the child has ended. Kernels before 5.3 have none: the child is then looked at
  // every 10 ms.
#ifdef SYS_pidfd_open
  Descriptor alTerminar(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  Descriptor alTerminar;
#endif
  bool termino = false;
  int estado = 0;
  char buf[4096];
  for (;;) {
    if (!termino) {
      pid_t w = ::waitpid(pid, &estado, WNOHANG);
      if (w < 0 && errno != EINTR) estado = -1;  // reaped elsewhere: its status is lost
      termino = w == pid || (w < 0 && errno != EINTR);
    }
    if (termino && lectura < 0) break;
    auto resta = std::chrono::duration<double, std::milli>(fin - Reloj::now()).count();
    if (resta <= 0) break;
    pollfd fds[2];
    nfds_t n = 0;
    if (lectura >= 0) fds[n++] = {lectura, POLLIN, 0};
    if (!termino && alTerminar.get() >= 0) fds[n++] = {alTerminar.get(), POLLIN, 0};
    int ms = static_cast<int>(std::min(std::ceil(resta), 60'000.0));
    if (!termino && alTerminar.get() < 0) ms = std::min(ms, 10);
    if (::poll(fds, n, ms) <= 0 || lectura < 0 || fds[0].revents == 0) continue;
    ssize_t leido = ::read(lectura, buf, sizeof buf);
    if (leido > 0) {
      agregarSalida(r, buf, static_cast<std::size_t>(leido), limite);
    } else if (leido == 0 || (errno != EINTR && errno != EAGAIN)) {
      lectura = -1;  // the end of its output; the caller closes the descriptor
    }
  }
  if (!termino || lectura >= 0) {
    // The group outlives its leader while anything in it runs, so its number is not reused.
    ::kill(-pid, SIGKILL);
    r.vencido = true;
  }
  if (!termino) {
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    r.estado = -1;
    return;
  }
  r.estado = estadoDe(estado);
}

}  // namespace

bool ProcesosPosix::lanzar(const std::string& ruta, const std::vector<std::string>& args) {
  return iniciarSuelto(ruta, args);
}

std::optional<ResultadoProceso> ProcesosPosix::ejecutar(const std::string& ruta,
                                                        const std::vector<std::string>& args,
                                                        std::optional<std::size_t> limiteSalida) {
  ResultadoProceso r;
  Descriptor lectura;
  Descriptor escritura;
  if (limiteSalida) {
    int extremos[2];
    if (::pipe2(extremos, O_CLOEXEC) != 0) return std::nullopt;
    lectura.poner(extremos[0]);
    escritura.poner(extremos[1]);
  }
  pid_t pid = iniciar(ruta, args, escritura.get(), plazo_.has_value());
  if (pid < 0) return std::nullopt;
  escritura.cerrar();  // the child holds the only writer now: end of file when it is done
  if (plazo_) {
    esperarConPlazo(pid, lectura.get(), limiteSalida.value_or(0), *plazo_, r);
    return r;
  }
  char buf[4096];
  while (lectura.get() >= 0) {
    ssize_t n = ::read(lectura.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    agregarSalida(r, buf, static_cast<std::size_t>(n), *limiteSalida);
  }
  r.estado = esperar(pid);
  return r;
}

}  // namespace tramola::posix
