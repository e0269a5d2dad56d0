#include "backends/posix/procesos_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  void cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Starts `ruta` with `args`; its standard output goes to `salida` (-1: the null device). Returns
// the child's pid, or -1.
pid_t iniciar(const std::string& ruta, const std::vector<std::string>& args, int salida) {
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
  pid_t pid = -1;
  int e = posix_spawn(&pid, ruta.c_str(), &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  return e == 0 ? pid : -1;
}

int esperar(pid_t pid) {
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

}  // namespace

ProcesosPosix::~ProcesosPosix() {
  cosechar();
}

void ProcesosPosix::cosechar() {
  std::lock_guard<std::mutex> l(m_);
  std::erase_if(sueltos_, [](pid_t pid) {
    int estado = 0;
    pid_t r = ::waitpid(pid, &estado, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

bool ProcesosPosix::lanzar(const std::string& ruta, const std::vector<std::string>& args) {
  cosechar();
  pid_t pid = iniciar(ruta, args, -1);
  if (pid < 0) return false;
  std::lock_guard<std::mutex> l(m_);
  sueltos_.push_back(pid);
  return true;
}

std::optional<ResultadoProceso> ProcesosPosix::ejecutar(const std::string& ruta,
                                                        const std::vector<std::string>& args,
                                                        std::optional<std::size_t> limiteSalida) {
  cosechar();
  ResultadoProceso r;
  if (!limiteSalida) {
    pid_t pid = iniciar(ruta, args, -1);
    if (pid < 0) return std::nullopt;
    r.estado = esperar(pid);
    return r;
  }
  int extremos[2];
  if (::pipe2(extremos, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor lectura(extremos[0]);
  Descriptor escritura(extremos[1]);
  pid_t pid = iniciar(ruta, args, escritura.get());
  if (pid < 0) return std::nullopt;
  escritura.cerrar();  // the child holds the only writer now: end of file when it is done
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(lectura.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Read to the end whatever the limit, so the child never blocks on a full pipe.
    std::size_t cabe = std::min<std::size_t>(
        static_cast<std::size_t>(n), *limiteSalida - std::min(*limiteSalida, r.salida.size()));
    r.salida.append(buf, cabe);
  }
  r.estado = esperar(pid);
  return r;
}

}  // namespace tramola::posix
