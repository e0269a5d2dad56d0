#pragma once

// The real helper and a client of its socket, as the end-to-end tests drive them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backends/posix/utiles_posix.h"

extern char** environ;

namespace tramola::posix::prueba {

namespace fs = std::filesystem;

using Lineas = std::vector<std::string>;

inline Lineas partir(const std::string& s) {
  Lineas r;
  std::size_t i = 0;
  for (auto fin = s.find('\n'); fin != std::string::npos; fin = s.find('\n', i)) {
    r.push_back(s.substr(i, fin - i));
    i = fin + 1;
  }
  return r;
}

// Waits up to `segundos` (five by default) for `condicion`.
inline bool esperar(const std::function<bool()>& condicion, double segundos = 5) {
  for (int i = 0; i < segundos * 100; ++i) {
    if (condicion()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condicion();
}

// A connected client socket, or -1.
inline int conectar(const std::string& ruta) {
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  std::snprintf(dir.sun_path, sizeof dir.sun_path, "%s", ruta.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
    ::close(fd);
    return -1;
  }
  timeval plazo{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
  return fd;
}

// Sends `pedido` and reads up to the first line feed; what came before the connection closed
// when none does.
inline std::string pedir(int fd, const std::string& pedido) {
  // A connection the helper already closed may refuse the write.
  if (::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) < 0) return "<cerrada>";
  std::string r;
  char c;
  while (::recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') return r;
    r += c;
  }
  return r + "<cerrada>";
}

// The real helper executable (TRAMOLA_ZEVADIZI_BIN) on a temporary socket and log, with an
// open lid, external power and a pmset stand-in that records its arguments; `extra` options
// come last and so override these.
class ZevadiziPrueba {
 public:
  explicit ZevadiziPrueba(std::vector<std::string> extra = {}) {
    fs::permissions(tmp.ruta(), fs::perms(0755));
    fs::create_directories(tmp.ruta() + "/lid/LID0");
    prueba::escribirArchivo(tmp.ruta() + "/lid/LID0/state", "state:      open\n");
    fs::create_directories(tmp.ruta() + "/ps/AC");
    prueba::escribirArchivo(tmp.ruta() + "/ps/AC/type", "Mains\n");
    prueba::escribirArchivo(tmp.ruta() + "/ps/AC/online", "1\n");
    prueba::escribirArchivo(pmset(), "#!/bin/sh\necho \"$*\" >> '" + llamadas() + "'\n");
    fs::permissions(pmset(), fs::perms(0755));
    argumentos_ = {TRAMOLA_ZEVADIZI_BIN, "--socket",  socket(),          "--registro",
                   registro(),           "--pmset",   pmset(),           "--tapas",
                   tmp.ruta() + "/lid",  "--fuentes", tmp.ruta() + "/ps"};
    argumentos_.insert(argumentos_.end(), extra.begin(), extra.end());
  }
  ~ZevadiziPrueba() { detener(); }

  // Waits for its start-up: the two log lines, or only the pmset call when no log can be written.
  void arrancar(bool conRegistro = true) {
    ASSERT_NO_FATAL_FAILURE(lanzar(argumentos_));
    esperarArranque(conRegistro);
  }
  // As systemd starts it: `escucha` handed over as descriptor 3, LISTEN_PID naming the helper's
  // own process; --socket, when given, is then not used.
  void arrancarActivado(int escucha) {
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\""};
    args.insert(args.end(), argumentos_.begin(), argumentos_.end());
    ASSERT_NO_FATAL_FAILURE(lanzar(args, escucha));
    esperarArranque(true);
  }
  // Through `envoltura` (a program and its arguments that end by running the rest, as setpriv
  // does).
  void arrancarDentro(std::vector<std::string> envoltura) {
    envoltura.insert(envoltura.end(), argumentos_.begin(), argumentos_.end());
    ASSERT_NO_FATAL_FAILURE(lanzar(envoltura));
    esperarArranque(true);
  }
  // Runs it expecting it to refuse to start: its exit status, or -1 when it was still running
  // after `segundos` (and was then killed).
  int correrHastaQueSalga(double segundos = 10) {
    lanzar(argumentos_);
    int estado = 0;
    bool salio = esperar([&] { return ::waitpid(pid_, &estado, WNOHANG) == pid_; }, segundos);
    if (!salio) {
      detener(SIGKILL);
      return -1;
    }
    pid_ = -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  // SIGTERM by default; SIGKILL leaves no chance to clean up. The status waitpid gave.
  int detener(int senal = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, senal);
    int estado = -1;
    ::waitpid(pid_, &estado, 0);
    pid_ = -1;
    return estado;
  }
  pid_t pid() const { return pid_; }

  std::string socket() const { return tmp.ruta() + "/run/zevadizi.sock"; }
  std::string registro() const { return tmp.ruta() + "/zevadizi.log"; }
  std::string pmset() const { return tmp.ruta() + "/pmset"; }
  std::string llamadas() const { return tmp.ruta() + "/pmset.llamadas"; }
  std::string errores() const { return tmp.ruta() + "/errores"; }
  static std::string leer(const std::string& ruta) {
    return prueba::leerArchivo(ruta).value_or("");
  }
  Lineas pmsets() const { return partir(leer(llamadas())); }
  Lineas registroSinMarcas() const {
    Lineas r;
    for (const auto& l : partir(leer(registro()))) r.push_back(l.substr(l.find(' ') + 1));
    return r;
  }

  prueba::CarpetaTemporal tmp;

 private:
  // Starts `args` with standard error to errores(), and `heredado` (when given) as descriptor 3.
  void lanzar(std::vector<std::string> args, int heredado = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, errores().c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (heredado >= 0) posix_spawn_file_actions_adddup2(&acciones, heredado, 3);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &acciones, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&acciones);
  }
  void esperarArranque(bool conRegistro) {
    ASSERT_TRUE(esperar([&] {
      return conRegistro ? registroSinMarcas().size() >= 2 : !pmsets().empty();
    })) << leer(errores());
  }

  std::vector<std::string> argumentos_;
  pid_t pid_ = -1;
};

}  // namespace tramola::posix::prueba
