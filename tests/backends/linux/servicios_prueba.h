#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dbus/bus_dbus.h"

extern char** environ;

namespace tramola::linux_::prueba {

inline bool existe(const char* programa) {
  return ::access(programa, X_OK) == 0;
}

// Whether `condicion` came true within `plazo`, asked every 20 ms. The deadline is generous: it
// is reached only when something is broken.
template <class F>
bool esperarQue(F condicion, std::chrono::seconds plazo = std::chrono::seconds(20)) {
  auto limite = std::chrono::steady_clock::now() + plazo;
  while (std::chrono::steady_clock::now() < limite) {
    if (condicion()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A child process started directly, ended (SIGTERM, then waited for) with the object. Its
// descriptor `salida`, when asked for, is the read end of a pipe the child has as fd 3.
class Hijo {
 public:
  Hijo(const std::vector<std::string>& argv, const std::vector<std::string>& entornoExtra = {},
       bool conSalida = false, bool callado = false) {
    int tubo[2] = {-1, -1};
    if (conSalida && ::pipe2(tubo, O_CLOEXEC) != 0) return;
    const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) entorno.emplace_back(*e);
    entorno.insert(entorno.end(), entornoExtra.begin(), entornoExtra.end());
    std::vector<char*> env;
    for (auto& e : entorno) env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t padre = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here on. The child ends with the test's process however that
      // ends, so a test that crashes leaves no server behind (holding ctest's pipes open).
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != padre) ::_exit(127);
      if (conSalida) {
        if (tubo[1] == 3) {
          ::fcntl(3, F_SETFD, 0);
        } else {
          ::dup2(tubo[1], 3);
        }
      }
      ::dup2(nulo, STDOUT_FILENO);
      if (callado) ::dup2(nulo, STDERR_FILENO);
      ::execve(args[0], args.data(), env.data());
      ::_exit(127);
    }
    if (nulo >= 0) ::close(nulo);
    if (conSalida) {
      ::close(tubo[1]);
      salida_ = tubo[0];
    }
  }
  ~Hijo() {
    if (salida_ >= 0) ::close(salida_);
    terminar();
  }
  // Ends the child now (SIGTERM) and waits for it.
  void terminar() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;
  bool vivo() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Its exit status once it ends by itself within `segundos`; none while it goes on.
  std::optional<int> esperarFin(double segundos) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (pid_ > 0) {
      int estado = 0;
      if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
      }
      if (std::chrono::steady_clock::now() >= limite) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // The first line the child writes on fd 3, waiting up to `segundos`.
  std::optional<std::string> primeraLinea(double segundos) {
    std::string linea;
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < limite) {
      pollfd p{salida_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(salida_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return linea;
      linea += c;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int salida_ = -1;
};

// An X server of its own (Xvfb), on the first free display number.
class ServidorX {
 public:
  static constexpr const char* kXvfb = "/usr/bin/Xvfb";
  ServidorX()
      : hijo_({kXvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {},
              true) {
    if (auto n = hijo_.primeraLinea(20)) nombre_ = ":" + *n;
  }
  // Empty when it did not start.
  const std::string& nombre() const { return nombre_; }
  // Ends the server now, as when a session ends.
  void detener() { hijo_.terminar(); }

 private:
  Hijo hijo_;
  std::string nombre_;
};

// Puts `keysym` on a key of the server's keymap that had nothing, as another client; the key's
// X keycode, 0 when there is no such key.
inline int ponerEnTeclaLibre(const std::string& pantalla, KeySym keysym) {
  Display* d = XOpenDisplay(pantalla.c_str());
  if (!d) return 0;
  int primero = 0, ultimo = 0;
  XDisplayKeycodes(d, &primero, &ultimo);
  int libre = 0;
  for (int k = ultimo; k >= primero && libre == 0; --k) {
    int n = 0;
    KeySym* s = XGetKeyboardMapping(d, static_cast<KeyCode>(k), 1, &n);
    bool vacia = true;
    for (int i = 0; i < n; ++i) vacia = vacia && s[i] == NoSymbol;
    XFree(s);
    if (vacia) libre = k;
  }
  if (libre != 0) XChangeKeyboardMapping(d, libre, 1, &keysym, 1);
  XCloseDisplay(d);
  return libre;
}

// A message bus of its own, with the session bus' rules (anyone may own any name).
class BusPrivado {
 public:
  static constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
  BusPrivado()
      // Quiet: as an unprivileged-looking session bus it complains about its descriptor limit.
      : hijo_({kDbusDaemon, "--session", "--nofork", "--nopidfile", "--print-address=3"}, {}, true,
              true) {
    if (auto a = hijo_.primeraLinea(20)) direccion_ = *a;
  }
  const std::string& direccion() const { return direccion_; }

  // Whether some connection owns `nombre` now.
  bool tieneDueno(const char* nombre) {
    std::string error;
    auto bus = BusDbus::abrirDireccion(direccion_, error);
    return bus && bus->tieneDueno(nombre);
  }
  // Waits until some connection owns `nombre`.
  bool esperarNombre(const char* nombre, double segundos = 20) {
    std::string error;
    auto bus = BusDbus::abrirDireccion(direccion_, error);
    if (!bus) return false;
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < limite) {
      if (bus->tieneDueno(nombre)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  Hijo hijo_;
  std::string direccion_;
};

// python3-dbusmock serving `args` (a template, or a name, path and interface) on `bus`.
inline constexpr const char* kPython = "/usr/bin/python3";
inline bool hayDbusmock() {
  return existe(kPython) &&
         ::access("/usr/lib/python3/dist-packages/dbusmock/__init__.py", R_OK) == 0;
}
inline std::vector<std::string> ordenDbusmock(std::vector<std::string> args) {
  args.insert(args.begin(), {kPython, "-m", "dbusmock"});
  return args;
}

}  // namespace tramola::linux_::prueba
