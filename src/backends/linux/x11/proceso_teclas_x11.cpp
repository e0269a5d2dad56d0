/*
 * Starts the helper program that holds the key grabs, talks to it over a socket pair and starts it
 * again when it dies. The public methods are a thin layer over a shared Estado, which remembers
 * the settings asked for and sends them again to each new process. Incoming messages go from
 * leer() through tratar() to the listeners; a closed channel or an unreadable message goes to
 * perdido(), which cleans up and schedules the restart. Callbacks left with the queue or the
 * descriptor watch hold weak pointers, so they do nothing once the Estado is gone.
 */
#include "backends/linux/x11/proceso_teclas_x11.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>

extern char** environ;

namespace tramola::linux_ {
namespace {

namespace pt = protocolo_teclas;
using Reloj = std::chrono::steady_clock;

// Seconds, except kMaxMuertes: the pause before a restart, the window in which deaths are counted,
// how many of them end the attempts, and how long terminar() waits each time for the child.
constexpr double kPausaRelanzar = 1.0;
constexpr double kVentanaMuertes = 60.0;
constexpr int kMaxMuertes = 3;
constexpr double kEsperaFin = 0.2;

bool esEjecutable(const std::filesystem::path& p) {
  return ::access(p.c_str(), X_OK) == 0;
}

// Waits up to `segundos` for the child to end; false when it has not.
bool esperarFin(pid_t pid, double segundos) {
  const auto limite = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(
                                         std::chrono::duration<double>(segundos));
  while (true) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    // ECHILD means there is no such child left to wait for, which is as good as ended.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Reloj::now() >= limite) return false;
    ::usleep(2000);
  }
}

}  // namespace

// Looks beside the running executable first, then in the sibling libexec, then in the directory
// set at build time. For an executable in /usr/bin that is /usr/bin/tramola-teclas, then
// /usr/libexec/tramola-teclas.
std::optional<std::string> rutaProgramaTeclas() {
  std::error_code error;
  const auto propio = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto carpeta = propio.parent_path();
    for (const auto& candidato :
         {carpeta / "tramola-teclas", carpeta.parent_path() / "libexec" / "tramola-teclas"}) {
      if (esEjecutable(candidato)) return candidato.string();
    }
  }
#ifdef TRAMOLA_LIBEXEC
  const std::filesystem::path instalado = std::filesystem::path(TRAMOLA_LIBEXEC) / "tramola-teclas";
  if (esEjecutable(instalado)) return instalado.string();
#endif
  return std::nullopt;
}

struct ProcesoTeclasX11::Estado {
  Estado(std::string prog, std::string pant, ColaPrincipal& c, VigiaDescriptores& v,
         RegistroSistema& r)
      : programa(std::move(prog)), pantalla(std::move(pant)), cola(c), vigia(v), registro(r) {}
  ~Estado() { terminar(); }

  std::string programa;
  std::string pantalla;
  ColaPrincipal& cola;
  VigiaDescriptores& vigia;
  RegistroSistema& registro;
  // A weak pointer to itself for the callbacks; a strong one would keep the Estado alive in a
  // cycle through `vigilancia`.
  std::weak_ptr<Estado> yo;
  Oyentes oyentes;

  pid_t pid = -1;
  std::optional<CanalTeclas> canal;
  Suscripcion vigilancia;
  // Whether this process has sent its `hola`; until then tratar() accepts nothing else but log
  // lines.
  bool saludado = false;
  bool suelto = false;
  // Once set, no further process is started for this Estado.
  bool abandonado = false;
  std::deque<Reloj::time_point> muertes;

  // What the application asked for, sent again to a process started anew.
  std::optional<pt::Opciones> opciones;
  std::optional<std::pair<std::uint64_t, std::vector<TeclaDeInteres>>> teclas;
  std::optional<bool> bloqMayus;
  bool habilitado = true;

  bool iniciar(std::string& error);
  void terminar();
  void leer();
  void tratar(const pt::Mensaje& m);
  // Messages read while waiting for a thaw, handed out on the queue afterwards.
  std::deque<pt::Mensaje> diferidos;
  void tratarDiferidos();
  void perdido();
  // Without a channel the message is dropped. Settings survive that because their setters store
  // them first and iniciar() sends them again.
  void enviar(const std::vector<std::uint8_t>& m) {
    if (canal) canal->enviar(m);
  }
};

bool ProcesoTeclasX11::Estado::iniciar(std::string& error) {
  int par[2];
  // SOCK_SEQPACKET keeps message boundaries, so one read gives one message. Close-on-exec keeps
  // the parent's end out of the child, which would otherwise hold the channel open itself.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, par) != 0) {
    error = std::string("no se pudo crear el canal: ") + std::strerror(errno);
    return false;
  }
  constexpr int kFdHijo = 3;
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // Never a terminal: a background process that writes to one may be stopped by it.
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&acciones, 1, 2);
  // The duplicate does not inherit close-on-exec, so descriptor 3 is the one the program finds
  // open.
  posix_spawn_file_actions_adddup2(&acciones, par[1], kFdHijo);
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  // A process group of its own, out of reach of the terminal's Ctrl+Z and Ctrl+C; no signal
  // blocked, whatever this process blocks for its own loop.
  sigset_t ninguna;
  sigemptyset(&ninguna);
  posix_spawnattr_setsigmask(&atributos, &ninguna);
  posix_spawnattr_setpgroup(&atributos, 0);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  const std::string fd = std::to_string(kFdHijo);
  const std::string padre = std::to_string(::getpid());
  std::vector<std::string> args = {programa, "--canal",    fd,      "--padre",
                                   padre,    "--pantalla", pantalla};
  // The pointers refer to the strings in `args`, which must stay unchanged until posix_spawn
  // returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t hijo = -1;
  const int r = ::posix_spawn(&hijo, programa.c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  ::close(par[1]);
  if (r != 0) {
    ::close(par[0]);
    // posix_spawn returns the error number itself and does not report through errno.
    error = "no se pudo iniciar " + programa + ": " + std::strerror(r);
    return false;
  }
  pid = hijo;
  canal.emplace(par[0]);
  // These two belong to one process and start over with it, while the list of deaths and
  // `abandonado` carry across restarts.
  saludado = false;
  suelto = false;
  vigilancia = vigia.vigilar(par[0], [debil = yo] {
    if (auto e = debil.lock()) e->leer();
  });
  // Sent at once, without waiting for the `hola`; the messages wait in the socket. The keys keep
  // the generation number they were set with. Being enabled is the default, so just the opposite
  // is sent.
  if (opciones) enviar(pt::opciones(*opciones));
  if (!habilitado) enviar(pt::conBandera(pt::Tipo::habilitar, false));
  if (teclas) enviar(pt::fijarTeclas(teclas->first, teclas->second));
  if (bloqMayus) enviar(pt::conBandera(pt::Tipo::bloqMayus, *bloqMayus));
  return true;
}

// May be called repeatedly: each part is skipped once it is done. The watch goes before the
// descriptor is closed, since the number could be reused for something else.
void ProcesoTeclasX11::Estado::terminar() {
  vigilancia.quitar();
  if (canal) {
    // The process ends when its end of the pair closes; its grabs go with its X connection.
    ::close(canal->descriptor());
    canal.reset();
  }
  if (pid > 0) {
    // The child gets 0.2 s to end by itself, then is killed and given another 0.2 s to be reaped,
    // so the caller can be held for about 0.4 s.
    if (!esperarFin(pid, kEsperaFin)) {
      ::kill(pid, SIGKILL);
      esperarFin(pid, kEsperaFin);
    }
    pid = -1;
  }
}

void ProcesoTeclasX11::Estado::leer() {
  tratarDiferidos();  // in the order they came, before what follows them
  bool cerrado = false;
  // Tested on every round because tratar() can close the channel, as it does on a version
  // mismatch.
  while (canal) {
    auto datos = canal->recibir(cerrado);
    if (!datos) break;
    std::string error;
    auto m = pt::leer(*datos, error);
    if (!m) {
      registro.escribir("Tramola: el proceso de las teclas mandó " + error + "; se lo reinicia");
      // After a message that cannot be read the rest of the stream is not relied on: the process
      // is treated as if it had closed the channel.
      cerrado = true;
      break;
    }
    tratar(*m);
  }
  if (cerrado) perdido();
}

void ProcesoTeclasX11::Estado::tratar(const pt::Mensaje& m) {
  if (!saludado && m.tipo != pt::Tipo::hola && m.tipo != pt::Tipo::registro) return;
  switch (m.tipo) {
    case pt::Tipo::hola:
      saludado = true;
      if (m.numero != pt::kVersion) {
        registro.escribir("Tramola: " + programa +
                          " es de otra versión de Tramola; reinstalá el paquete");
        // terminar() does not go through perdido(), and the flag also stops a restart already on
        // the queue.
        abandonado = true;
        terminar();
      }
      break;
    case pt::Tipo::pedido:
      if (oyentes.pedido) {
        oyentes.pedido(m.pedido);
      } else {
        // With no listener the press is answered at once as not swallowed, so the process is not
        // left waiting for a verdict.
        enviar(pt::veredicto(m.pedido.id, false));
      }
      break;
    case pt::Tipo::vencido:
      if (oyentes.vencido) oyentes.vencido();
      break;
    case pt::Tipo::hechas:
      if (oyentes.hechas) oyentes.hechas(m.numero, m.teclas);
      break;
    case pt::Tipo::registro:
      registro.escribir(m.texto);
      break;
    case pt::Tipo::suelto:
      suelto = true;
      break;
    case pt::Tipo::respuesta:
      if (oyentes.respuesta) oyentes.respuesta(m.segundos);
      break;
    case pt::Tipo::estadoBloqMayus:
      if (oyentes.bloqMayus) oyentes.bloqMayus(m.si);
      break;
    case pt::Tipo::liberado:
      break;  // waited for by esperarLiberado, when at all
    default:
      break;
  }
}

// The process ended on its own (it crashed, or its X server went away): started again, a little
// later, unless it keeps dying.
void ProcesoTeclasX11::Estado::perdido() {
  terminar();
  if (abandonado) return;
  const auto ahora = Reloj::now();
  muertes.push_back(ahora);
  // Deaths at 0, 30 and 59 s all stay in the window, make three and end the attempts. With the
  // third at 61 s the first one is dropped, two remain and a restart follows.
  while (!muertes.empty() &&
         std::chrono::duration<double>(ahora - muertes.front()).count() > kVentanaMuertes) {
    muertes.pop_front();
  }
  if (static_cast<int>(muertes.size()) >= kMaxMuertes) {
    abandonado = true;
    registro.escribir("Tramola: el proceso que toma las teclas (" + programa +
                      ") terminó tres veces en un minuto; las teclas de Tramola quedan sin "
                      "efecto hasta que se la vuelva a abrir");
    return;
  }
  cola.publicarTras(kPausaRelanzar, [debil = yo] {
    auto e = debil.lock();
    // The state may have changed during the pause: a process already running must not be replaced
    // by a second one.
    if (!e || e->canal || e->abandonado) return;
    std::string error;
    if (!e->iniciar(error)) {
      // A death is retried, but a failure to start is final.
      e->abandonado = true;
      e->registro.escribir("Tramola: las teclas de Tramola quedan sin efecto: " + error);
    }
  });
}

std::unique_ptr<ProcesoTeclasX11> ProcesoTeclasX11::lanzar(
    const std::string& programa, const std::string& pantalla, ColaPrincipal& cola,
    VigiaDescriptores& vigia, RegistroSistema& registro, std::string& error) {
  auto e = std::make_shared<Estado>(programa, pantalla, cola, vigia, registro);
  // Must be set before iniciar(), whose watch copies it; an empty pointer there would make each
  // wake-up do nothing.
  e->yo = e;
  if (!e->iniciar(error)) return nullptr;
  return std::unique_ptr<ProcesoTeclasX11>(new ProcesoTeclasX11(std::move(e)));
}

ProcesoTeclasX11::~ProcesoTeclasX11() {
  // Ends the process here even if a running callback still holds the Estado for a moment.
  estado_->terminar();
}

ProcesoTeclasX11::Oyentes& ProcesoTeclasX11::oyentes() {
  return estado_->oyentes;
}

void ProcesoTeclasX11::fijarTeclas(std::uint64_t generacion,
                                   const std::vector<TeclaDeInteres>& teclas) {
  // Kept even when no process is running, so the next one gets the latest list.
  estado_->teclas.emplace(generacion, teclas);
  estado_->enviar(pt::fijarTeclas(generacion, teclas));
}

// Not stored for a restart: the id belongs to a press that the current process asked about.
void ProcesoTeclasX11::veredicto(std::uint64_t id, bool tragar) {
  estado_->enviar(pt::veredicto(id, tragar));
}

void ProcesoTeclasX11::habilitar(bool habilitado) {
  estado_->habilitado = habilitado;
  estado_->enviar(pt::conBandera(pt::Tipo::habilitar, habilitado));
}

void ProcesoTeclasX11::fijarOpciones(const pt::Opciones& opciones) {
  estado_->opciones = opciones;
  estado_->enviar(pt::opciones(opciones));
}

void ProcesoTeclasX11::fijarBloqMayus(bool activo) {
  estado_->bloqMayus = activo;
  estado_->enviar(pt::conBandera(pt::Tipo::bloqMayus, activo));
}

void ProcesoTeclasX11::anotarPropia(unsigned codigoX, unsigned estadoX) {
  estado_->enviar(pt::propia(codigoX, estadoX));
}

bool ProcesoTeclasX11::soltar(double segundos) {
  auto& e = *estado_;
  // Without a process there are no grabs left to release, so this counts as done.
  if (!e.canal) return true;
  // Cleared before asking, so an answer to an earlier request is not taken for this one.
  e.suelto = false;
  e.enviar(pt::simple(pt::Tipo::soltar));
  // The wait also ends when the channel goes, since the grabs go with the process. False means the
  // time ran out.
  return esperar([&e] { return e.suelto || !e.canal; }, segundos);
}

void ProcesoTeclasX11::retomar() {
  estado_->enviar(pt::simple(pt::Tipo::retomar));
}

void ProcesoTeclasX11::Estado::tratarDiferidos() {
  while (!diferidos.empty()) {
    pt::Mensaje m = std::move(diferidos.front());
    // Removed before it is handled, so a listener that gets back here does not see the same
    // message twice.
    diferidos.pop_front();
    tratar(m);
  }
}

// Reads the channel directly instead of through leer(), so that no listener runs in the middle of
// the wait. Other messages are set aside in order. Returns false if the time runs out or the
// channel closes first.
bool ProcesoTeclasX11::esperarLiberado(std::uint64_t id, double segundos) {
  auto& e = *estado_;
  const auto limite = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(
                                         std::chrono::duration<double>(segundos));
  bool dicho = false, cerrado = false;
  while (!dicho && e.canal && !cerrado) {
    if (auto datos = e.canal->recibir(cerrado)) {
      std::string error;
      auto m = pt::leer(*datos, error);
      if (!m) {
        e.registro.escribir("Tramola: el proceso de las teclas mandó " + error +
                            "; se lo reinicia");
        cerrado = true;
        break;
      }
      if (m->tipo == pt::Tipo::liberado && m->numero == id) {
        dicho = true;
      } else {
        e.diferidos.push_back(std::move(*m));
      }
      continue;
    }
    const auto resto =
        std::chrono::duration_cast<std::chrono::microseconds>(limite - Reloj::now()).count();
    // Checked after reading, so messages already waiting are looked at even with a time of 0.
    if (resto <= 0) break;
    pollfd fd{e.canal->descriptor(), POLLIN, 0};
    timespec t{0, static_cast<long>(resto) * 1000};
    ::ppoll(&fd, 1, &t, nullptr);
  }
  if (cerrado) {
    e.perdido();
  } else if (!e.diferidos.empty()) {
    // These messages have already left the socket, so the descriptor may not wake the watch for
    // them; the queue hands them out instead.
    e.cola.publicar([debil = std::weak_ptr<Estado>(estado_)] {
      if (auto x = debil.lock()) x->tratarDiferidos();
    });
  }
  return dicho;
}

// Unlike esperarLiberado(), this goes through leer(), so listeners can run during the wait.
bool ProcesoTeclasX11::esperar(const std::function<bool()>& listo, double segundos) {
  auto& e = *estado_;
  return esperarEnCanal(
      listo,
      [&e] {
        e.leer();
        // Asked for after leer(), which may have closed the channel; -1 says there is none.
        return e.canal ? e.canal->descriptor() : -1;
      },
      segundos);
}

// Is -1 while no process runs, for instance during the pause before a restart.
pid_t ProcesoTeclasX11::pid() const {
  return estado_->pid;
}

}  // namespace tramola::linux_
