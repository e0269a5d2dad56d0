#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tramola::linux_::prueba {

// A `tramola` started as a person starts it, its standard error kept in a file; killed, if still
// running, with the object.
// Generous: reached only when something is broken.
inline constexpr auto kPlazoTramola = std::chrono::seconds(20);

// A user to run as: ids only, none of them need be in the passwd file.
struct Usuario {
  uid_t uid;
  gid_t gid;
};

// A user of this test process alone (needs root): an id no account has, so that the copy it
// runs sees no other copy of Tramola running (the check is per user), whatever else runs on the
// machine meanwhile.
inline Usuario usuarioPropio() {
  const auto id = static_cast<uid_t>(50000 + ::getpid() % 10000);
  return {id, static_cast<gid_t>(id)};
}

class Tramola {
 public:
  Tramola(const std::vector<std::string>& entorno, const std::string& registro,
          std::vector<std::string> args = {"escritorio"}, const passwd* como = nullptr)
      : Tramola(entorno, registro, std::move(args),
                como ? std::optional<Usuario>(Usuario{como->pw_uid, como->pw_gid}) : std::nullopt) {
  }
  // `args` after the program's name; with `como`, run as that user instead (needs root).
  Tramola(const std::vector<std::string>& entorno, const std::string& registro,
          std::vector<std::string> args, std::optional<Usuario> como) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    variables.insert(variables.end(), entorno.begin(), entorno.end());
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    std::string programa = TRAMOLA_BIN;
    std::vector<char*> argv{programa.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (como) {
      int salida = ::open(registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      pid_ = ::fork();
      if (pid_ == 0) {
        ::setpgid(0, 0);  // a job of its own, as a shell starts it
        int nada = ::open("/dev/null", O_WRONLY);
        ::dup2(nada, STDOUT_FILENO);
        ::dup2(salida, STDERR_FILENO);
        if (::setgroups(0, nullptr) != 0 || ::setgid(como->gid) != 0 || ::setuid(como->uid) != 0) {
          ::_exit(127);
        }
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
      }
      ::close(salida);
      return;
    }
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, registro.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A job of its own, as a shell starts it: a process group whose parent is in another one of
    // the session, so that the terminal's stop signals are not thrown away as they are for an
    // orphaned group.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    posix_spawnattr_setpgroup(&atributos, 0);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&pid_, argv[0], &acciones, &atributos, argv.data(), env.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acciones);
  }
  ~Tramola() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Tramola(const Tramola&) = delete;
  Tramola& operator=(const Tramola&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once it ended, waiting up to the deadline; none while it still runs.
  std::optional<int> esperarFin() {
    auto limite = std::chrono::steady_clock::now() + kPlazoTramola;
    while (std::chrono::steady_clock::now() < limite) {
      int estado = 0;
      if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
        pid_ = -1;
        return estado;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace tramola::linux_::prueba
