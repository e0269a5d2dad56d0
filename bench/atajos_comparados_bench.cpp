// Tramola's key grabs side by side with two hotkey daemons, sxhkd and xbindkeys, on one X server
// of the bench's own (Xvfb, openbox without key bindings, a session bus with the accessibility
// bus): one contender at a time takes the same combinations, and one measuring client (a focused
// window, the keys sent with XTest from the same process) times what each press costs:
//
//  - a key nobody takes: from sending it to the window receiving it, and what the contender adds
//    to the time with nothing running;
//  - how long the keyboard stays frozen by a taken press (Esc with no alert in front, Ctrl+Alt+←
//    and →, Ctrl+Alt+D, F6, Super+2): the delay of a key nobody takes, sent right after it, over
//    the same delay with nothing running;
//  - from the press to its effect: Esc at the window, the window on its new half, the clipboard
//    taken, the command started, the "@" at the window;
//  - the X requests of the contender's clients per press (RECORD), of them GetInputFocus (the
//    round trip of XSync);
//  - from exec to its first key grab, as the server reads it (RECORD), and its memory (VmRSS)
//    after 5 s idle.
//
// A contender whose program is missing is skipped, saying why. Every process the bench starts is
// stopped by its pid, and what they start in turn too (the bench is their subreaper). The table
// goes to standard output and to atajos_comparados.md beside this program.
//
//   build/release/bench/bench_atajos_comparados [PULSACIONES] [--salida ARCHIVO]
//                                               [--celdas CLAVE,...] [--solo NOMBRE,...]
//
// PULSACIONES per cell, 2000 by default; --celdas and --solo measure part of it (a change to one
// key, on Tramola alone).
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "medidor_teclas.h"
#include "percentil.h"

namespace {

using namespace tramola;
using banco::Combinacion;
using banco::Efecto;
using banco::Intento;
using banco::MedidorTeclas;
namespace fs = std::filesystem;
namespace prueba = tramola::linux_::prueba;

constexpr const char* kOpenbox = "/usr/bin/openbox";
constexpr const char* kLanzadorAtspi = "/usr/libexec/at-spi-bus-launcher";

volatile sig_atomic_t gDetener = 0;
// What --celdas and --solo ask for; everything when empty.
std::set<std::string> gCeldas, gSolo;

std::set<std::string> lista(const std::string& texto) {
  std::set<std::string> r;
  std::istringstream s(texto);
  for (std::string p; std::getline(s, p, ',');) {
    if (!p.empty()) r.insert(p);
  }
  return r;
}

bool pedida(const std::set<std::string>& pedidas, const std::string& nombre) {
  return pedidas.empty() || pedidas.contains(nombre);
}

void alSenal(int) {
  gDetener = 1;
}

constexpr int kArranques = 10;       // starts per contender, for exec → first grab
constexpr int kCalentamiento = 20;   // presses per cell before those counted
constexpr int kFallasSeguidas = 10;  // presses in a row without what they do stop a cell
constexpr double kPlazo = 2.0;       // s a press may take to do what it does
constexpr double kReposo = 5.0;      // s idle before the memory is read

std::string leerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The last `n` lines of `texto`, indented, for a message.
std::string ultimasLineas(const std::string& texto, int n) {
  std::vector<std::string> lineas;
  std::istringstream s(texto);
  for (std::string l; std::getline(s, l);) lineas.push_back(l);
  std::string r;
  for (std::size_t i = lineas.size() > static_cast<std::size_t>(n) ? lineas.size() - n : 0;
       i < lineas.size(); ++i) {
    r += "\n    " + lineas[i];
  }
  return r;
}

// The bench's children, read from /proc: pid, state and start time (clock ticks since boot).
struct ProcesoHijo {
  pid_t pid;
  char estado;
  unsigned long long inicio;
};

std::vector<ProcesoHijo> hijosDe(pid_t padre) {
  std::vector<ProcesoHijo> r;
  DIR* d = ::opendir("/proc");
  if (!d) return r;
  while (dirent* e = ::readdir(d)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    const std::string stat = leerArchivo("/proc/" + std::string(e->d_name) + "/stat");
    // The name, in parentheses, may hold anything: the fields start after the last ')'.
    const auto cierre = stat.rfind(')');
    if (cierre == std::string::npos) continue;
    std::istringstream campos(stat.substr(cierre + 2));
    char estado;
    long ppid;
    campos >> estado >> ppid;
    if (ppid != padre) continue;
    std::string campo;
    for (int i = 5; i < 22 && campos >> campo; ++i) {
    }
    unsigned long long inicio = 0;
    campos >> inicio;
    r.push_back({pid, estado, inicio});
  }
  ::closedir(d);
  return r;
}

// A process started directly, its output appended to `registro` (none: /dev/null), every
// descriptor of the bench closed; it ends with the bench however that ends. `ocultos` (only for
// root): folders of /proc the process must not see, each covered by the empty folder `vacia` in
// a mount namespace of its own — other copies of Tramola, which would stop it as a second one.
class Proceso {
 public:
  Proceso(const std::vector<std::string>& argv, const std::string& registro,
          const std::vector<std::string>& ocultos = {}, const std::string& vacia = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int tubo[2] = {-1, -1};
    if (::pipe2(tubo, O_CLOEXEC) != 0) return;
    const pid_t padre = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here on.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != padre) ::_exit(127);
      const int nulo = ::open("/dev/null", O_RDWR);
      const int error =
          registro.empty() ? nulo : ::open(registro.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(nulo, STDIN_FILENO);
      ::dup2(error < 0 ? nulo : error, STDOUT_FILENO);
      ::dup2(error < 0 ? nulo : error, STDERR_FILENO);
      ::dup2(tubo[1], 3);  // dup2 clears close-on-exec: set again below
      ::close_range(4, ~0U, 0);
      ::fcntl(3, F_SETFD, FD_CLOEXEC);
      if (!ocultos.empty()) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
          ::_exit(126);
        }
        for (const auto& o : ocultos) {
          // One that ended meanwhile has no folder left to cover.
          if (::mount(vacia.c_str(), o.c_str(), nullptr, MS_BIND, nullptr) != 0 &&
              errno != ENOENT) {
            ::_exit(126);
          }
        }
      }
      // When it starts to be the program, on the bench's clock.
      timespec t{};
      ::clock_gettime(CLOCK_MONOTONIC, &t);
      const std::int64_t ns = static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
      if (::write(3, &ns, sizeof ns) != sizeof ns) ::_exit(126);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(tubo[1]);
    std::int64_t ns = 0;
    if (pid_ > 0 && ::read(tubo[0], &ns, sizeof ns) == sizeof ns) exec_ = ns;
    ::close(tubo[0]);
  }
  ~Proceso() { terminar(); }
  Proceso(const Proceso&) = delete;
  Proceso& operator=(const Proceso&) = delete;

  // When its program was about to run (exec), on CLOCK_MONOTONIC; none when it never got there.
  std::optional<std::int64_t> exec() const { return exec_; }
  pid_t pid() const { return pid_; }
  // Its exit status once it ends within `segundos`; none while it goes on.
  std::optional<int> esperarFin(double segundos) {
    const auto hasta = banco::ahoraNs() + static_cast<std::int64_t>(segundos * 1e9);
    while (pid_ > 0) {
      int estado = 0;
      if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
      }
      if (banco::ahoraNs() >= hasta) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }
  // SIGTERM, SIGKILL after 3 s, and waited for.
  void terminar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (esperarFin(3)) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<std::int64_t> exec_;
};

unsigned long long ticksAhora() {
  double segundos = 0;
  std::istringstream(leerArchivo("/proc/uptime")) >> segundos;
  return static_cast<unsigned long long>(segundos * static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// What the contenders left behind: the processes their commands started that outlived them came
// to the bench (their subreaper). Each one started since `desde` is ended by its pid.
void terminarHuerfanos(unsigned long long desde) {
  std::vector<pid_t> esperar;
  for (const auto& h : hijosDe(::getpid())) {
    if (h.inicio + 1 < desde) continue;
    if (h.estado != 'Z') ::kill(h.pid, SIGTERM);
    esperar.push_back(h.pid);
  }
  for (pid_t p : esperar) {
    for (int i = 0; i < 300 && ::waitpid(p, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::waitpid(p, nullptr, WNOHANG) == 0) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
  }
}

// The other copies of Tramola of this user, as its single-copy check finds them: any of them
// would stop the one measured at an alert.
std::vector<pid_t> otrasTramolas() {
  std::vector<pid_t> r;
  DIR* d = ::opendir("/proc");
  if (!d) return r;
  while (dirent* e = ::readdir(d)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    const std::string carpeta = "/proc/" + std::string(e->d_name);
    struct stat st {};
    if (::stat(carpeta.c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
    std::error_code ec;
    std::string exe = fs::read_symlink(carpeta + "/exe", ec).filename().string();
    if (ec) continue;
    if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
    if (exe != "tramola" && exe != "com.quorvane.Tramola" && exe != "com.belmoro.tramola") {
      continue;
    }
    const std::string linea = leerArchivo(carpeta + "/cmdline");
    const auto fin = linea.find('\0');
    const std::string primero =
        fin == std::string::npos ? "" : linea.substr(fin + 1, linea.find('\0', fin + 1) - fin - 1);
    if (primero.empty() || primero == "escritorio" || primero == "ajustes") r.push_back(pid);
  }
  ::closedir(d);
  return r;
}

std::optional<long> rssKb(pid_t pid) {
  std::istringstream s(leerArchivo("/proc/" + std::to_string(pid) + "/status"));
  for (std::string l; std::getline(s, l);) {
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The cells: what is pressed and what it should do.

struct Celda {
  std::string clave;
  std::string nombre;                                       // in the table
  std::vector<std::pair<Combinacion, Efecto>> pulsaciones;  // taken in turn
  bool conSonda = true;
  double pausa = 0.003;  // s after each press, for what it started to settle
};

const std::vector<Celda>& celdas() {
  static const std::vector<Celda> c = {
      {"libre", "a key nobody takes", {{{{}, XK_x}, Efecto::laMisma}}, false, 0.002},
      {"esc", "Esc, no alert in front", {{{{}, XK_Escape}, Efecto::laMisma}}, true, 0.003},
      {"ventana",
       "Ctrl+Alt+← / →",
       {{{{XK_Control_L, XK_Alt_L}, XK_Left}, Efecto::ventanaIzquierda},
        {{{XK_Control_L, XK_Alt_L}, XK_Right}, Efecto::ventanaDerecha}},
       true,
       0.005},
      {"descarga",
       "Ctrl+Alt+D",
       {{{{XK_Control_L, XK_Alt_L}, XK_d}, Efecto::portapapeles}},
       true,
       0.005},
      {"f6", "F6 (open an application)", {{{{}, XK_F6}, Efecto::arranque}}, true, 0.005},
      {"arroba", "Super+2 (\"@\")", {{{{XK_Super_L}, XK_2}, Efecto::arroba}}, true, 0.005},
  };
  return c;
}

struct ResultadoCelda {
  std::vector<double> sonda, efecto;
  int intentos = 0;
  int teclas = 0;  // presses that reached the window themselves
  std::size_t pedidos = 0, sincronias = 0;
  std::string motivo;  // why it stopped early
};

struct Contrincante {
  std::string nombre;
  std::vector<std::string> orden;
  std::string falta;       // why it is not measured
  std::string lineaLista;  // the log line that says it is ready, when it writes one
  bool esTramola = false;
};

struct ResultadoContrincante {
  std::string falta;
  std::map<std::string, ResultadoCelda> celdas;
  std::vector<double> arranques;  // s, exec → first grab
  std::optional<long> rss;
  std::vector<std::string> notas;
  // The key nobody takes with nothing running, measured just before the contender started and
  // just after it ended: what the machine gives then, and not at some other time of its load.
  std::vector<double> libreSin;
  double carga = 0;  // the machine's load average (1 min) when its turn began
};

ResultadoCelda medirCelda(MedidorTeclas& m, const Celda& celda, bool nadie, int n) {
  ResultadoCelda r;
  int fallas = 0;
  m.tomarPedidos();
  for (int i = 0; i < kCalentamiento + n && !gDetener; ++i) {
    if (i == kCalentamiento) m.tomarPedidos();
    const auto& [combinacion, efectoPedido] = celda.pulsaciones[i % celda.pulsaciones.size()];
    // With nothing running only a key passed on does something.
    const Efecto efecto = nadie && efectoPedido != Efecto::laMisma ? Efecto::ninguno : efectoPedido;
    const Intento intento = m.probar(combinacion, efecto, celda.conSonda, kPlazo);
    m.atender(celda.pausa);
    const bool sondaFalta = celda.conSonda && !intento.sonda;
    const bool efectoFalta =
        efecto != Efecto::ninguno && efecto != Efecto::laMisma && !intento.efecto;
    fallas = sondaFalta || efectoFalta ? fallas + 1 : 0;
    if (fallas >= kFallasSeguidas) {
      r.motivo = std::to_string(fallas) + " pulsaciones seguidas sin " +
                 (sondaFalta ? "la tecla de después en la ventana" : "su efecto");
      break;
    }
    if (i < kCalentamiento) continue;
    ++r.intentos;
    if (intento.teclaLlego) ++r.teclas;
    if (intento.sonda) r.sonda.push_back(*intento.sonda);
    if (intento.efecto) r.efecto.push_back(*intento.efecto);
  }
  for (const auto& p : m.tomarPedidos()) {
    ++r.pedidos;
    if (p.mayor == X_GetInputFocus) ++r.sincronias;
  }
  return r;
}

// Starts `c` kArranques times, timing exec → first grab; the last copy is left running (and
// returned) once ready; none, with `motivo`, when it did not start.
std::unique_ptr<Proceso> arrancar(const Contrincante& c, MedidorTeclas& m,
                                  const std::string& registro, const std::string& vacia,
                                  ResultadoContrincante& res, std::string& motivo) {
  for (int i = 0; i < kArranques && !gDetener; ++i) {
    // Root hides the other copies from the one measured (they run the tests of other work on a
    // shared machine); a user has to close them, so their own Tramola is waited for a while.
    std::vector<std::string> ocultos;
    if (c.esTramola) {
      auto otras = otrasTramolas();
      for (int s = 0; !otras.empty() && ::geteuid() != 0 && s < 300; ++s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        otras = otrasTramolas();
      }
      if (!otras.empty() && ::geteuid() != 0) {
        motivo = "otra copia de Tramola de este usuario sigue corriendo (pid " +
                 std::to_string(otras.front()) + "); cerrala y volvé a medir";
        return nullptr;
      }
      for (pid_t o : otras) ocultos.push_back("/proc/" + std::to_string(o));
    }
    ::truncate(registro.c_str(), 0);
    const unsigned long long ticks = ticksAhora();
    auto p = std::make_unique<Proceso>(c.orden, registro, ocultos, vacia);
    std::optional<std::int64_t> captura;
    std::optional<int> fin;
    const std::int64_t t0 = p->exec().value_or(0);
    for (int s = 0; p->exec() && !captura && !fin && s < 200; ++s) {
      captura = m.esperarCaptura(t0, 0.05);
      if (!captura) fin = p->esperarFin(0);
    }
    if (!p->exec()) {
      motivo = "no se pudo arrancar " + c.orden[0] +
               (ocultos.empty() ? "" : " sin ver las otras copias de Tramola (unshare, mount)");
      return nullptr;
    }
    if (!captura) {
      motivo = (fin ? "terminó con estado " + std::to_string(*fin)
                    : std::string("no tomó ninguna combinación en 10 s")) +
               "; su registro:" + ultimasLineas(leerArchivo(registro), 10);
      return nullptr;
    }
    res.arranques.push_back(static_cast<double>(*captura - t0) / 1e9);
    bool listo = c.lineaLista.empty();
    for (int s = 0; !listo && s < 200; ++s) {
      m.atender(0.05);
      listo = leerArchivo(registro).find(c.lineaLista) != std::string::npos;
    }
    if (!listo) {
      motivo = "no llegó a decir \"" + c.lineaLista +
               "\"; su registro:" + ultimasLineas(leerArchivo(registro), 10);
      return nullptr;
    }
    // Its other grabs follow the first.
    m.atender(0.3);
    if (i + 1 == kArranques) return p;
    p->terminar();
    terminarHuerfanos(ticks);
  }
  motivo = "interrumpido";
  return nullptr;
}

void medirContrincante(const Contrincante& c, MedidorTeclas& m, const std::string& carpeta, int n,
                       ResultadoContrincante& res) {
  const std::string registro = carpeta + "/" + c.nombre + ".log";
  const unsigned long long ticks = ticksAhora();
  std::istringstream(leerArchivo("/proc/loadavg")) >> res.carga;
  const Celda& libre = celdas().front();
  auto sinNada = [&] {
    const auto r = medirCelda(m, libre, true, n);
    res.libreSin.insert(res.libreSin.end(), r.efecto.begin(), r.efecto.end());
  };
  sinNada();
  std::printf("%s: %d arranques…\n", c.nombre.c_str(), kArranques);
  std::fflush(stdout);
  std::string motivo;
  auto p = arrancar(c, m, registro, carpeta + "/vacia", res, motivo);
  if (!p) {
    res.falta = motivo;
    terminarHuerfanos(ticks);
    return;
  }
  m.atender(kReposo);
  res.rss = rssKb(p->pid());
  const std::string antes = leerArchivo(registro);
  if (antes.find("ya usa la combinación") != std::string::npos) {
    res.notas.push_back("rechazó combinaciones:" + ultimasLineas(antes, 10));
  }
  for (const auto& celda : celdas()) {
    if (gDetener) break;
    if (!pedida(gCeldas, celda.clave)) continue;
    if (auto e = m.enfocar(); !e.empty()) {
      res.celdas[celda.clave].motivo = e;
      continue;
    }
    std::printf("%s: %s…\n", c.nombre.c_str(), celda.nombre.c_str());
    std::fflush(stdout);
    res.celdas[celda.clave] = medirCelda(m, celda, false, n);
  }
  // A launcher that does not wait for what it started leaves one zombie a press.
  int zombis = 0;
  for (const auto& h : hijosDe(p->pid())) zombis += h.estado == 'Z';
  if (zombis > 0) res.notas.push_back(std::to_string(zombis) + " procesos hijos sin esperar");
  p->terminar();
  terminarHuerfanos(ticks);
  sinNada();
}

// ---------------------------------------------------------------------------------------------
// The table.

std::string tiempo(double s) {
  char b[32];
  const double us = s * 1e6;
  if (std::fabs(us) < 1000) {
    std::snprintf(b, sizeof b, "%.0f µs", us);
  } else {
    std::snprintf(b, sizeof b, "%.2f ms", us / 1000);
  }
  return b;
}

std::string p50p99(const std::vector<double>& v, double menos = 0) {
  if (v.empty()) return "—";
  return tiempo(banco::percentil(v, 0.5) - menos) + " / " +
         tiempo(banco::percentil(v, 0.99) - menos);
}

std::string cuantos(std::size_t llegaron, int de) {
  if (llegaron == static_cast<std::size_t>(de)) return "";
  return " (" + std::to_string(llegaron) + " of " + std::to_string(de) + ")";
}

struct Tabla {
  std::vector<std::string> columnas;
  std::vector<std::vector<std::string>> filas;
  std::string markdown() const {
    std::string r = "|";
    for (const auto& c : columnas) r += " " + c + " |";
    r += "\n|";
    for (std::size_t i = 0; i < columnas.size(); ++i) r += "---|";
    r += "\n";
    for (const auto& f : filas) {
      r += "|";
      for (const auto& c : f) r += " " + c + " |";
      r += "\n";
    }
    return r;
  }
};

Tabla armarTabla(const std::vector<Contrincante>& cs, const std::vector<ResultadoContrincante>& rs,
                 const ResultadoContrincante& nadie, int n) {
  Tabla t;
  t.columnas = {"p50 / p99, " + std::to_string(n) + " presses a cell", "nothing running"};
  for (const auto& c : cs) t.columnas.push_back(c.nombre);
  auto fila = [&](std::string nombre, std::string base,
                  const std::function<std::string(const ResultadoContrincante&)>& valor) {
    std::vector<std::string> f{std::move(nombre), std::move(base)};
    for (const auto& r : rs) {
      f.push_back(!r.falta.empty() ? "skipped" : valor(r));
    }
    t.filas.push_back(std::move(f));
  };
  auto celda = [](const ResultadoContrincante& r,
                  const std::string& clave) -> const ResultadoCelda* {
    auto it = r.celdas.find(clave);
    return it == r.celdas.end() ? nullptr : &it->second;
  };
  auto mediana = [&](const std::string& clave, bool sonda) {
    const auto* b = celda(nadie, clave);
    if (!b) return 0.0;
    return banco::percentil(sonda ? b->sonda : b->efecto, 0.5);
  };
  auto detenida = [](const ResultadoCelda* c) {
    return !c ? std::string("—") : c->motivo.empty() ? std::string() : " (stopped)";
  };

  const auto* libre = celda(nadie, "libre");
  fila("a key nobody takes: sent → at the window", libre ? p50p99(libre->efecto) : "—",
       [&](const ResultadoContrincante& r) {
         const auto* c = celda(r, "libre");
         return c ? p50p99(c->efecto) + cuantos(c->efecto.size(), c->intentos) + detenida(c) : "—";
       });
  fila("… added by the contender (over nothing running just before and after it)", "",
       [&](const ResultadoContrincante& r) {
         const auto* c = celda(r, "libre");
         const auto& sin = r.libreSin;
         if (!c || c->efecto.empty() || sin.empty()) return std::string("—");
         auto conSigno = [](double s) {
           return (s >= -5e-7 ? "+" : "−") + tiempo(std::fabs(s) < 5e-7 ? 0 : std::fabs(s));
         };
         return conSigno(banco::percentil(c->efecto, 0.5) - banco::percentil(sin, 0.5)) + " / " +
                conSigno(banco::percentil(c->efecto, 0.99) - banco::percentil(sin, 0.99));
       });
  for (const auto& cel : celdas()) {
    if (!cel.conSonda) continue;
    const auto* b = celda(nadie, cel.clave);
    fila("keyboard frozen by " + cel.nombre, b ? "probe at the window " + p50p99(b->sonda) : "—",
         [&](const ResultadoContrincante& r) {
           const auto* c = celda(r, cel.clave);
           if (!c || c->sonda.empty()) return c ? c->motivo : std::string("—");
           return p50p99(c->sonda, mediana(cel.clave, true)) +
                  cuantos(c->sonda.size(), c->intentos) + detenida(c);
         });
  }
  const std::vector<std::pair<std::string, std::string>> efectos = {
      {"esc", "Esc: the key at the window (passed on)"},
      {"ventana", "Ctrl+Alt+← / →: the window on its new half"},
      {"descarga", "Ctrl+Alt+D: the clipboard taken"},
      {"f6", "F6: the command started"},
      {"arroba", "Super+2: \"@\" at the window"},
  };
  for (const auto& [clave, nombre] : efectos) {
    const auto* b = celda(nadie, clave);
    fila(nombre, clave == "esc" && b ? p50p99(b->efecto) : "", [&](const ResultadoContrincante& r) {
      const auto* c = celda(r, clave);
      if (!c) return std::string("—");
      // A press taken by nobody reaches the window itself: it did nothing else.
      const std::string pasadas =
          clave != "esc" && c->teclas > 0
              ? "; " + std::to_string(c->teclas) + " passed on to the window"
              : "";
      if (c->efecto.empty()) {
        return "never (0 of " + std::to_string(c->intentos) + pasadas + ")" +
               (c->motivo.empty() ? "" : " (stopped)");
      }
      std::string n = cuantos(c->efecto.size(), c->intentos);
      if (!pasadas.empty()) n.insert(n.size() - 1, pasadas);
      return p50p99(c->efecto) + n + detenida(c);
    });
  }
  for (const auto& cel : celdas()) {
    if (!cel.conSonda) continue;
    fila("X requests a press, " + cel.nombre + " (GetInputFocus)", "",
         [&](const ResultadoContrincante& r) {
           const auto* c = celda(r, cel.clave);
           if (!c || c->intentos == 0) return std::string("—");
           char b[64];
           std::snprintf(b, sizeof b, "%.1f (%.1f)", static_cast<double>(c->pedidos) / c->intentos,
                         static_cast<double>(c->sincronias) / c->intentos);
           return std::string(b);
         });
  }
  fila("exec → first grab: median (fastest–slowest of " + std::to_string(kArranques) + ")", "",
       [&](const ResultadoContrincante& r) {
         if (r.arranques.empty()) return std::string("—");
         auto v = r.arranques;
         std::sort(v.begin(), v.end());
         return tiempo(banco::percentil(v, 0.5)) + " (" + tiempo(v.front()) + "–" +
                tiempo(v.back()) + ")";
       });
  fila("memory after 5 s idle (VmRSS)", "", [&](const ResultadoContrincante& r) {
    if (!r.rss) return std::string("—");
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(*r.rss) / 1024);
    return std::string(b);
  });
  fila("the machine's load average (1 min) when its turn began", "",
       [&](const ResultadoContrincante& r) {
         char b[16];
         std::snprintf(b, sizeof b, "%.1f", r.carga);
         return std::string(b);
       });
  return t;
}

// ---------------------------------------------------------------------------------------------
// The contenders' settings: the same combinations, each with what it does.

std::string rcOpenbox() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
         "  <focus><focusNew>yes</focusNew></focus>\n"
         "  <desktops><number>1</number></desktops>\n"
         "  <keyboard></keyboard>\n"
         "  <mouse></mouse>\n"
         "</openbox_config>\n";
}

struct Ordenes {
  std::string izquierda, derecha, descarga, esc, f6, arroba;
};

Ordenes ordenesPares(const std::string& anotar, const std::string& fifo, int ancho, int alto) {
  const std::string mitad = std::to_string(ancho / 2), alturaTotal = std::to_string(alto);
  return {
      "wmctrl -r :ACTIVE: -e 0,0,0," + mitad + "," + alturaTotal,
      "wmctrl -r :ACTIVE: -e 0," + mitad + ",0," + mitad + "," + alturaTotal,
      // No quotes: xbindkeys's settings quote the whole command. The home has no blanks.
      "ls -td $HOME/Descargas/* | head -n 1 | xclip -selection clipboard",
      "true",
      anotar + " " + fifo,
      "xdotool type --clearmodifiers @",
  };
}

std::string rcSxhkd(const Ordenes& o) {
  // "~": the press is replayed to the focused window, as Tramola passes Esc with no alert.
  return "ctrl + alt + Left\n\t" + o.izquierda + "\nctrl + alt + Right\n\t" + o.derecha +
         "\nctrl + alt + d\n\t" + o.descarga + "\n~Escape\n\t" + o.esc + "\nF6\n\t" + o.f6 +
         "\nsuper + 2\n\t" + o.arroba + "\n";
}

std::string rcXbindkeys(const Ordenes& o) {
  // xbindkeys cannot pass a key on: its Esc never reaches the window (the table says so).
  return "\"" + o.izquierda + "\"\n  Control+Mod1 + Left\n\"" + o.derecha +
         "\"\n  Control+Mod1 + Right\n\"" + o.descarga + "\"\n  Control+Mod1 + d\n\"" + o.esc +
         "\"\n  Escape\n\"" + o.f6 + "\"\n  F6\n\"" + o.arroba + "\"\n  Mod4 + 2\n";
}

bool escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << texto;
  return static_cast<bool>(f);
}

std::string faltan(const std::vector<std::string>& programas) {
  std::string r;
  for (const auto& p : programas) {
    if (::access(p.c_str(), X_OK) != 0) r += (r.empty() ? "" : ", ") + p;
  }
  return r.empty() ? r : "falta " + r;
}

int uso(FILE* f) {
  std::fprintf(f,
               "Uso: bench_atajos_comparados [PULSACIONES] [--salida ARCHIVO]\n"
               "                                [--celdas CLAVE,...] [--solo NOMBRE,...]\n"
               "\n"
               "Mide las combinaciones que toma Tramola al lado de sxhkd y xbindkeys, en un\n"
               "servidor X propio (Xvfb, openbox, bus de sesión). PULSACIONES por celda: 2000\n"
               "por omisión. La tabla sale por la salida estándar y en ARCHIVO (por omisión,\n"
               "atajos_comparados.md al lado de este programa).\n"
               "\n"
               "  --celdas   solo esas celdas: libre, esc, ventana, descarga, f6, arroba\n"
               "  --solo     solo esos programas: Tramola, sxhkd, xbindkeys\n");
  return f == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 2000;
  const fs::path propio = fs::read_symlink("/proc/self/exe");
  std::string salida = (propio.parent_path() / "atajos_comparados.md").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") return uso(stdout);
    if (a == "--salida" && i + 1 < argc) {
      salida = argv[++i];
    } else if (a == "--celdas" && i + 1 < argc) {
      gCeldas = lista(argv[++i]);
    } else if (a == "--solo" && i + 1 < argc) {
      gSolo = lista(argv[++i]);
    } else if (char* fin; (n = static_cast<int>(std::strtol(a.c_str(), &fin, 10))) > 0 && !*fin) {
    } else {
      std::fprintf(stderr, "bench_atajos_comparados: argumento no válido: %s\n", a.c_str());
      return uso(stderr);
    }
  }
  const fs::path raiz = propio.parent_path().parent_path();
  const std::string tramola = (raiz / "src/main/tramola").string();
  const std::string anotar = (propio.parent_path() / "anotar_arranque").string();
  for (const char* p :
       {prueba::ServidorX::kXvfb, kOpenbox, prueba::BusPrivado::kDbusDaemon, kLanzadorAtspi}) {
    if (::access(p, X_OK) != 0) {
      std::printf(
          "bench_atajos_comparados: falta %s (paquetes xvfb, openbox, dbus, "
          "at-spi2-core); no se mide nada\n",
          p);
      return 0;
    }
  }
  for (const auto& p : {tramola, anotar}) {
    if (::access(p.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "bench_atajos_comparados: falta %s (compilá el proyecto)\n", p.c_str());
      return 1;
    }
  }

  struct sigaction sa {};
  sa.sa_handler = alSenal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // What the contenders start and leave behind comes to the bench, which ends it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  char plantilla[] = "/tmp/tramola-banco-XXXXXX";
  if (!::mkdtemp(plantilla)) {
    std::perror("bench_atajos_comparados: mkdtemp");
    return 1;
  }
  const std::string carpeta = plantilla;
  const std::string casa = carpeta + "/casa", run = carpeta + "/run", fifo = carpeta + "/arranques";
  fs::create_directories(casa + "/.local/share/applications");
  fs::create_directories(casa + "/Descargas");
  fs::create_directories(carpeta + "/vacia");
  ::mkdir(run.c_str(), 0700);
  ::mkfifo(fifo.c_str(), 0600);
  escribir(casa + "/Descargas/informe.pdf", "%PDF-1.4\n");
  escribir(carpeta + "/rc.xml", rcOpenbox());
  // An empty home of the bench's own, so that every contender reads only what is written here.
  ::setenv("HOME", casa.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (casa + "/.cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("SXHKD_SHELL", "/bin/sh", 1);
  for (const char* v : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                        "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
    ::unsetenv(v);
  }

  int estado = 0;
  std::vector<Contrincante> contrincantes;
  std::vector<ResultadoContrincante> resultados;
  ResultadoContrincante nadie;
  double cargaAntes = 0, cargaDespues = 0;
  std::istringstream(leerArchivo("/proc/loadavg")) >> cargaAntes;
  {
    // Xvfb tells on standard error every display number it finds taken: not worth reading.
    const int salidaError = ::dup(STDERR_FILENO);
    const int nulo = ::open("/dev/null", O_WRONLY);
    ::dup2(nulo, STDERR_FILENO);
    prueba::ServidorX xvfb;
    ::dup2(salidaError, STDERR_FILENO);
    ::close(salidaError);
    ::close(nulo);
    if (xvfb.nombre().empty()) {
      std::fprintf(stderr, "bench_atajos_comparados: Xvfb no arrancó\n");
      fs::remove_all(carpeta);
      return 1;
    }
    ::setenv("DISPLAY", xvfb.nombre().c_str(), 1);
    prueba::BusPrivado bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.direccion().c_str(), 1);
    // The accessibility bus from the start, as on a desktop: Tramola asks it what is in front.
    prueba::Hijo lanzador({kLanzadorAtspi, "--launch-immediately"}, {}, false, true);
    prueba::Hijo openbox({kOpenbox, "--sm-disable", "--config-file", carpeta + "/rc.xml"}, {},
                         false, true);
    std::string error;
    auto medidor = MedidorTeclas::abrir(xvfb.nombre(), fifo, error);
    if (medidor && !bus.esperarNombre("org.a11y.Bus")) error = "el bus de accesibilidad no arrancó";
    if (medidor && error.empty()) error = medidor->enfocar();
    // Openbox has taken the window: its own requests are not recorded.
    if (medidor && error.empty()) error = medidor->grabarPedidos();
    if (!medidor || !error.empty()) {
      std::fprintf(stderr, "bench_atajos_comparados: %s\n", error.c_str());
      estado = 1;
    } else {
      Display* d = XOpenDisplay(xvfb.nombre().c_str());
      const int ancho = DisplayWidth(d, DefaultScreen(d)),
                alto = DisplayHeight(d, DefaultScreen(d));
      XCloseDisplay(d);
      const Ordenes ordenes = ordenesPares(anotar, fifo, ancho, alto);
      escribir(carpeta + "/sxhkdrc", rcSxhkd(ordenes));
      escribir(carpeta + "/xbindkeysrc", rcXbindkeys(ordenes));
      escribir(casa + "/.local/share/applications/medidor-arranque.desktop",
               "[Desktop Entry]\nType=Application\nName=Medidor\nExec=" + anotar + " " + fifo +
                   "\nTerminal=false\n");

      // Tramola's settings through its own command, as a user writes them. Run under another
      // file name: a copy of this user's running elsewhere (the user's own, a test's) neither
      // takes it for a second copy nor is taken for one by it.
      const std::string medida = carpeta + "/tramola-medida";
      fs::copy_file(tramola, medida);
      // Its key grabs' process is looked for beside it.
      const fs::path teclas = fs::path(tramola).parent_path() / "tramola-teclas";
      if (fs::exists(teclas)) fs::copy_file(teclas, carpeta + "/tramola-teclas");
      const std::vector<std::vector<std::string>> ajustes = {
          {"yaAbrioAjustes", "true"},
          {"yaRegistroArranque", "true"},
          {"command2Arroba", "true"},
          {"teclasF", "{\"6\":\"medidor-arranque\"}"},
          {"carpetaUltimaDescarga", casa + "/Descargas"},
      };
      std::string fallo;
      for (const auto& a : ajustes) {
        Proceso p({tramola, "defaults", "write", a[0], a[1]}, carpeta + "/defaults.log");
        if (p.esperarFin(10) != 0) fallo = "tramola defaults write " + a[0] + " falló";
      }
      const std::string pares = faltan({"/usr/bin/wmctrl", "/usr/bin/xdotool", "/usr/bin/xclip"});
      contrincantes = {
          {"Tramola", {medida}, fallo, "corriendo en este escritorio", true},
          {"sxhkd", {"/usr/bin/sxhkd", "-c", carpeta + "/sxhkdrc"}, "", "", false},
          {"xbindkeys",
           {"/usr/bin/xbindkeys", "-n", "-f", carpeta + "/xbindkeysrc"},
           "",
           "",
           false},
      };
      for (auto& c : contrincantes) {
        if (c.falta.empty()) c.falta = faltan({c.orden[0]});
        if (c.falta.empty() && !c.esTramola) c.falta = pares;
      }

      std::printf("nada corriendo: las mismas pulsaciones…\n");
      std::fflush(stdout);
      for (const auto& celda : celdas()) {
        if (gDetener) break;
        if (!pedida(gCeldas, celda.clave)) continue;
        nadie.celdas[celda.clave] = medirCelda(*medidor, celda, true, n);
      }
      for (const auto& c : contrincantes) {
        resultados.emplace_back();
        if (gDetener) {
          resultados.back().falta = "interrumpido";
        } else if (!c.falta.empty()) {
          resultados.back().falta = c.falta;
        } else if (!pedida(gSolo, c.nombre)) {
          resultados.back().falta = "no pedido (--solo)";
        } else {
          medirContrincante(c, *medidor, carpeta, n, resultados.back());
        }
      }
    }
    medidor.reset();
  }
  // Whatever is still the bench's goes too: the desktop's own children among them.
  terminarHuerfanos(0);
  std::istringstream(leerArchivo("/proc/loadavg")) >> cargaDespues;
  if (estado != 0) {
    fs::remove_all(carpeta);
    return estado;
  }

  const Tabla tabla = armarTabla(contrincantes, resultados, nadie, n);
  std::ostringstream texto;
  texto << tabla.markdown() << "\n";
  char carga[160];
  std::snprintf(
      carga, sizeof carga,
      "%u cores, load average %.1f before and %.1f after the run; Xvfb 640×480, openbox.\n",
      std::thread::hardware_concurrency(), cargaAntes, cargaDespues);
  texto << carga;
  for (std::size_t i = 0; i < contrincantes.size(); ++i) {
    const auto& r = resultados[i];
    if (!r.falta.empty())
      texto << "\n" << contrincantes[i].nombre << " skipped: " << r.falta << "\n";
    for (const auto& nota : r.notas)
      texto << "\n" << contrincantes[i].nombre << ": " << nota << "\n";
    for (const auto& [clave, c] : r.celdas) {
      if (!c.motivo.empty()) {
        texto << "\n" << contrincantes[i].nombre << ", " << clave << ": " << c.motivo << "\n";
      }
    }
  }
  std::fputs(texto.str().c_str(), stdout);
  if (gDetener) {
    // A table cut short does not replace a whole one.
    std::printf("\n(interrumpido: no se escribe %s)\n", salida.c_str());
  } else if (!escribir(salida, texto.str())) {
    std::fprintf(stderr, "bench_atajos_comparados: no se pudo escribir %s\n", salida.c_str());
    estado = 1;
  } else {
    std::printf("\n(tabla escrita en %s)\n", salida.c_str());
  }
  fs::remove_all(carpeta);
  return gDetener ? 1 : estado;
}
