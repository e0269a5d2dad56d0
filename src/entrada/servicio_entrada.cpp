/*
 * Runs the root side of the keyboard service: real keyboards are grabbed through evdev, their
 * events go to conmutador_, and what it decides comes out through two uinput devices and a socket
 * to one application. ejecutarServicio sets up signals, socket, session and virtual devices, then
 * Servicio::ejecutar turns one poll loop. Keys, deadlines, client messages and unplugged keyboards
 * are told to conmutador_ first and then flushed by despachar, which also brings the grabs in line
 * with conmutador_.agarrar(). A call into conmutador_ with no despachar after it leaves its output
 * waiting. A client has to pass the checks in aceptar and send hola before its other messages
 * count.
 */
#include "entrada/servicio_entrada.h"

#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "entrada/conmutador_entrada.h"
#include "entrada/pares_entrada.h"
#include "entrada/protocolo_entrada.h"
#include "entrada/sesion_logind.h"
#include "helper/posix/pares.h"
#include "main/lector_opciones.h"

namespace tramola::entrada {
namespace pe = protocolo_entrada;
namespace {

// The 0,3 s and the default group repeat kPlazoMaximo and Opciones::grupo in words; a change to
// either has to be made here too.
constexpr const char* kUso =
    "Uso: tramola-entrada --aplicacion RUTA [OPCIONES]\n"
    "\n"
    "El servicio de teclado de Tramola: agarra los teclados (evdev) mientras Tramola está\n"
    "conectada, le pregunta por las teclas que le interesan y pasa todas las demás al momento,\n"
    "en orden, por un teclado virtual (uinput). Ninguna tecla espera más de 0,3 s. Retroceso+Esc+\n"
    "Intro juntas sueltan todos los teclados. Corre como root; systemd lo arranca cuando Tramola\n"
    "se conecta a /run/tramola/entrada.sock.\n"
    "\n"
    "  --aplicacion RUTA   acepta solo clientes que ejecuten ese archivo (ruta absoluta)\n"
    "  --grupo GRUPO       acepta clientes de ese grupo, además de root (por omisión tramola)\n"
    "  --socket RUTA       escucha en RUTA, cuando systemd no pasa el socket ya abierto\n"
    "  --sin-logind        no pregunta a logind por la sesión activa: acepta cualquier usuario\n"
    "                      del grupo (solo con --socket, para pruebas)\n"
    "  --help              esta ayuda\n";

// Both names must keep the "Tramola" prefix: abrir skips devices by it, and without it the service
// would grab its own output and feed it back to itself.
constexpr const char* kNombreTeclado = "Tramola teclado virtual";
constexpr const char* kNombrePuntero = "Tramola puntero virtual";

void anotar(const std::string& linea) {
  std::fprintf(stderr, "tramola-entrada: %s\n", linea.c_str());
}

// The default argument reads errno at the call, so call this right after the failure. Where a
// library returns the code instead, pass it positive, as crearVirtual does with -r.
std::string sistema(const std::string& que, int error = errno) {
  return que + ": " + std::strerror(error);
}

// The same clock abrir sets on the keyboards, so event times and deadlines can be compared
// directly and a change of the wall clock moves neither.
double ahora() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An empty socket means the listening socket has to come from systemd; an empty aplicacion is
// refused before the service starts.
struct Opciones {
  std::string aplicacion;
  std::string grupo = "tramola";
  std::string socket;
  bool sinLogind = false;
};

// The signals that end the service, read on the loop so that every grab and every held key is
// let go before it goes.
struct SenalesFin {
  // Blocking comes before signalfd: a signal left unblocked would take its default action and end
  // the process before terminar could run. Threads started later inherit the mask. The caller has
  // to check fd, which is negative on failure.
  SenalesFin() {
    sigemptyset(&conjunto);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&conjunto, s);
    pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
    fd = ::signalfd(-1, &conjunto, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~SenalesFin() {
    if (fd >= 0) ::close(fd);
  }
  sigset_t conjunto;
  int fd = -1;
};

// One real keyboard.
struct Teclado {
  std::uint32_t id = 0;
  std::string nodo;
  std::string nombre;
  int fd = -1;
  libevdev* dev = nullptr;
  bool agarrado = false;
  bool avisado = false;  // a failed grab was told once
  ~Teclado() {
    if (dev) libevdev_free(dev);
    if (fd >= 0) ::close(fd);  // the kernel drops the grab with it
  }
  // Asks the kernel for the present key state instead of trusting the events read so far. KEY_CNT
  // is 768, so the buffer has 97 bytes, one more than the 96 the bits fill. If the ioctl fails the
  // answer is false, which makes agarrar hold off as if a key were down.
  bool ningunaAbajo() const {
    std::uint8_t bits[KEY_CNT / 8 + 1] = {};
    if (::ioctl(fd, EVIOCGKEY(sizeof bits), bits) < 0) return false;
    return std::all_of(std::begin(bits), std::end(bits), [](std::uint8_t b) { return b == 0; });
  }
};

// Describes the device in a throwaway libevdev, lets uinput copy it and frees the description on
// both outcomes. With OPEN_MANAGED libevdev opens /dev/uinput itself and closes it in
// libevdev_uinput_destroy, which the caller owes. Returns null with `error` set on failure.
libevdev_uinput* crearVirtual(bool puntero, std::string& error) {
  libevdev* t = libevdev_new();
  libevdev_set_name(t, puntero ? kNombrePuntero : kNombreTeclado);
  libevdev_set_id_bustype(t, BUS_VIRTUAL);
  libevdev_set_id_vendor(t, 0x7472);
  libevdev_set_id_product(t, puntero ? 2 : 1);
  libevdev_enable_event_type(t, EV_KEY);
  if (puntero) {
    for (unsigned b : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
      libevdev_enable_event_code(t, EV_KEY, b, nullptr);
    }
    // despachar writes only EV_KEY events and their reports; the axes are declared so that the
    // desktop takes a device with mouse buttons for a pointer.
    libevdev_enable_event_type(t, EV_REL);
    libevdev_enable_event_code(t, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(t, EV_REL, REL_Y, nullptr);
    libevdev_enable_property(t, INPUT_PROP_POINTER);
  } else {
    // uinput drops codes that were not declared, so a key that esTeclaDelTeclado leaves out can't
    // be sent later through this device.
    for (unsigned k = 0; k < KEY_CNT; ++k) {
      if (esTeclaDelTeclado(static_cast<std::uint16_t>(k))) {
        libevdev_enable_event_code(t, EV_KEY, k, nullptr);
      }
    }
    // Declaring the LEDs is what lets the desktop set them here; leerLeds reads them back and
    // copies them to the real keyboards.
    libevdev_enable_event_type(t, EV_LED);
    for (unsigned l : {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA}) {
      libevdev_enable_event_code(t, EV_LED, l, nullptr);
    }
    // The kernel repeats the held keys of this keyboard itself, at the rate the desktop sets.
    libevdev_enable_event_type(t, EV_REP);
  }
  libevdev_uinput* ui = nullptr;
  const int r = libevdev_uinput_create_from_device(t, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui);
  libevdev_free(t);
  if (r < 0) {
    error = sistema(std::string("no se pudo crear ") + (puntero ? kNombrePuntero : kNombreTeclado) +
                        " en /dev/uinput (¿falta el módulo uinput?)",
                    -r);
    return nullptr;
  }
  return ui;
}

// The listening socket: systemd's, or one made at `ruta`.
int escuchar(const Opciones& o, std::optional<gid_t> grupo, std::string& error) {
  // The 1 clears systemd's variables from the environment, so no child process takes the socket
  // for its own. A negative result falls through to --socket, like 0.
  const int n = sd_listen_fds(1);
  if (n > 1) {
    error = "systemd pasó " + std::to_string(n) + " sockets; se espera uno";
    return -1;
  }
  if (n == 1) {
    const int fd = SD_LISTEN_FDS_START;
    // Checks family, type and that it is already listening; the null path means that any path will
    // do.
    if (sd_is_socket_unix(fd, SOCK_SEQPACKET, 1, nullptr, 0) <= 0) {
      error = "el socket que pasó systemd no es un socket Unix SOCK_SEQPACKET escuchando";
      return -1;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  }
  if (o.socket.empty()) {
    error = "systemd no pasó ningún socket y no se dio --socket";
    return -1;
  }
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  // The terminating NUL has to fit as well, hence >=: with the 108 bytes Linux gives sun_path, the
  // longest path is 107.
  if (o.socket.size() >= sizeof dir.sun_path) {
    error = "la ruta del socket es demasiado larga: " + o.socket;
    return -1;
  }
  std::memcpy(dir.sun_path, o.socket.c_str(), o.socket.size() + 1);
  // A socket left by an earlier run would make bind fail with EADDRINUSE, so it is removed. lstat
  // does not follow links, and anything that is not a socket is left alone and reported.
  struct stat st {};
  if (::lstat(o.socket.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = o.socket + " ya existe y no es un socket";
      return -1;
    }
    ::unlink(o.socket.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The order matters: mode and group are set before listen, and until listen no connection is
  // taken, so nobody gets in under the permissions bind left. The uid of -1 keeps the owner. The
  // chain stops at the first failure, so errno is still that step's for the message.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0 ||
      ::chmod(o.socket.c_str(), 0660) != 0 ||
      (grupo && ::chown(o.socket.c_str(), static_cast<uid_t>(-1), *grupo) != 0) ||
      ::listen(fd, 4) != 0) {
    error = sistema("no se pudo escuchar en " + o.socket);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// The loop and all its state, used from one thread. The virtual devices, the listening socket and
// the session belong to ejecutarServicio and must outlive this object; the client's descriptor and
// the keyboards are its own.
class Servicio {
 public:
  Servicio(const Opciones& o, std::optional<gid_t> grupo, int escucha, SesionLogind* sesion,
           libevdev_uinput* teclado, libevdev_uinput* puntero)
      : opciones_(o),
        grupo_(grupo),
        escucha_(escucha),
        sesion_(sesion),
        virtual_(teclado),
        puntero_(puntero),
        canal_(-1) {}
  ~Servicio() {
    if (udev_monitor_) udev_monitor_unref(udev_monitor_);
    if (udev_) udev_unref(udev_);
  }

  // Has to succeed before ejecutar, which polls the udev monitor without checking it for null.
  bool arrancar(std::string& error) {
    udev_ = udev_new();
    if (!udev_) {
      error = "no se pudo abrir udev";
      return false;
    }
    // Listening starts before the enumeration below, so a keyboard plugged in between is not
    // missed; if it turns up in both, considerar drops the second. The "udev" source delivers
    // events after the rules have run, when ID_INPUT_KEYBOARD is already set.
    udev_monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!udev_monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(udev_monitor_, "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(udev_monitor_) < 0) {
      error = "no se pudo seguir a udev (teclados que se enchufan)";
      return false;
    }
    udev_enumerate* e = udev_enumerate_new(udev_);
    udev_enumerate_add_match_subsystem(e, "input");
    udev_enumerate_scan_devices(e);
    udev_list_entry* l = nullptr;
    udev_list_entry_foreach(l, udev_enumerate_get_list_entry(e)) {
      udev_device* d = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(l));
      if (d) {
        considerar(d);
        udev_device_unref(d);
      }
    }
    udev_enumerate_unref(e);
    ::fcntl(libevdev_uinput_get_fd(virtual_), F_SETFL,
            ::fcntl(libevdev_uinput_get_fd(virtual_), F_GETFL) | O_NONBLOCK);
    anotar("listo: " + std::to_string(teclados_.size()) + " teclado(s); " +
           (sesion_ ? "sirve al usuario de la sesión activa de seat0"
                    : "sin logind: sirve a cualquier usuario permitido"));
    return true;
  }

  // Runs until an end signal (returns 0) or a failed poll (returns 1), leaving through terminar
  // either way. The descriptor list is rebuilt on each turn because the client, the session's
  // wishes and the keyboards change between turns.
  int ejecutar(int senales) {
    std::vector<pollfd> fds;
    std::vector<Teclado*> deFds;
    while (true) {
      fds.clear();
      deFds.clear();
      // The positions are fixed and used by number below: 0 signals, 1 listening socket, 2 udev, 3
      // virtual keyboard, 4 client, 5 session. Absent ones go in as -1, which poll ignores with
      // revents at 0, so the numbers never shift. A new fixed entry has to move kPrimerTeclado.
      fds.push_back({senales, POLLIN, 0});
      fds.push_back({escucha_, POLLIN, 0});
      fds.push_back({udev_monitor_get_fd(udev_monitor_), POLLIN, 0});
      fds.push_back({libevdev_uinput_get_fd(virtual_), POLLIN, 0});
      fds.push_back({cliente_ ? cliente_->fd : -1, POLLIN, 0});
      fds.push_back({sesion_ ? sesion_->fd() : -1, sesion_ ? sesion_->eventos() : short{0}, 0});
      constexpr std::size_t kPrimerTeclado = 6;
      // The keyboards are read only while they are to be held: an idle service wakes for nothing.
      if (conmutador_.agarrar()) {
        for (auto& [nodo, t] : teclados_) {
          fds.push_back({t->fd, POLLIN, 0});
          deFds.push_back(t.get());
        }
      }
      int espera = sesion_ ? sesion_->espera() : -1;
      if (auto limite = conmutador_.proximoLimite()) {
        // Rounded up so that poll does not wake just short of the deadline and spin: 12.3 ms left
        // becomes 13. A deadline already past gives 0, an immediate return. Of the session's wait
        // and this one the shorter wins, a negative one meaning no limit.
        const int ms = std::max(0, static_cast<int>(std::ceil((*limite - ahora()) * 1000)));
        espera = espera < 0 ? ms : std::min(espera, ms);
      }
      const int n = ::poll(fds.data(), fds.size(), espera);
      if (n < 0 && errno != EINTR) {
        anotar(sistema("poll falló"));
        return terminar(1);
      }
      // Time goes in before any input is read, so a deadline that ran out during the poll is dealt
      // with before newer keys or a verdict that came too late. After EINTR the revents are still
      // 0 and this is all the turn does, apart from the session check.
      conmutador_.tiempo(ahora());
      despachar();
      if (fds[0].revents) {
        signalfd_siginfo info{};
        if (::read(senales, &info, sizeof info) == sizeof info) {
          anotar(std::string("termina por ") + strsignal(static_cast<int>(info.ssi_signo)) +
                 ": se sueltan los teclados");
          return terminar(0);
        }
      }
      for (std::size_t i = kPrimerTeclado; i < fds.size(); ++i) {
        if (fds[i].revents) leerTeclado(*deFds[i - kPrimerTeclado]);
      }
      // Only now may dead keyboards be destroyed: deFds holds raw pointers to them until the loop
      // above is done.
      limpiarQuitados();
      if (fds[3].revents) leerLeds();
      if (fds[2].revents) leerUdev();
      // The session is looked at before the client and new connections, so both are handled
      // against the user now active. It may close the client; leerCliente then finds cliente_
      // empty and does nothing.
      if (fds[5].revents || (sesion_ && sesion_->espera() == 0)) {
        if (sesion_->atender()) revisarSesion();
      }
      // Reading the client before accepting lets an application that closed and reconnected at
      // once find its old place already free.
      if (fds[4].revents) leerCliente();
      if (fds[1].revents) aceptar();
    }
  }

 private:
  // One accepted connection. saludo turns true once a hola with the right version has been read;
  // until then no estado is sent to it.
  struct Cliente {
    int fd = -1;
    uid_t uid = 0;
    bool saludo = false;
  };

  // Closing the client first lets conmutador_ put out its last events while the virtual devices
  // still exist; the keyboards still grabbed are let go after that. The empty reason keeps
  // cerrarCliente from logging.
  int terminar(int estado) {
    if (cliente_) cerrarCliente("");
    for (auto& [nodo, t] : teclados_) soltarTeclado(*t);
    return estado;
  }

  // Whether the udev device is a keyboard to hold.
  void considerar(udev_device* d) {
    const char* nodo = udev_device_get_devnode(d);
    if (!nodo || std::strncmp(nodo, "/dev/input/event", 16) != 0) return;
    const char* teclado = udev_device_get_property_value(d, "ID_INPUT_KEYBOARD");
    if (!teclado || std::strcmp(teclado, "1") != 0) return;
    if (teclados_.count(nodo)) return;
    abrir(nodo);
  }

  // On an early return the unique_ptr closes whatever was opened. The id is taken only after the
  // checks, and the LEDs in leds_ are set so that a keyboard plugged in late shows the Caps Lock
  // state of the others.
  void abrir(const std::string& nodo) {
    auto t = std::make_unique<Teclado>();
    t->nodo = nodo;
    t->fd = ::open(nodo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (t->fd < 0) {
      anotar(sistema("no se pudo abrir el teclado " + nodo));
      return;
    }
    if (libevdev_new_from_fd(t->fd, &t->dev) < 0) {
      anotar("no se pudo leer el teclado " + nodo);
      return;
    }
    t->nombre = libevdev_get_name(t->dev) ? libevdev_get_name(t->dev) : "";
    // Its own virtual devices, and whatever else of Tramola's, are never held.
    if (t->nombre.starts_with("Tramola")) return;
    libevdev_set_clock_id(t->dev, CLOCK_MONOTONIC);
    t->id = proximoId_++;
    for (auto [led, valor] : leds_) {
      libevdev_kernel_set_led_value(t->dev, led, valor ? LIBEVDEV_LED_ON : LIBEVDEV_LED_OFF);
    }
    anotar("teclado " + std::to_string(t->id) + ": " + t->nombre + " (" + nodo + ")");
    Teclado& ref = *t;
    teclados_[nodo] = std::move(t);
    if (conmutador_.agarrar()) agarrar(ref);
    enviarEstado();
  }

  // Grabbed only once none of its keys is held, so that no press the desktop saw loses its
  // release; tried again on each of its events until then.
  void agarrar(Teclado& t) {
    if (t.agarrado) return;
    // What came before the grab went to the desktop already.
    input_event ev{};
    int r;
    // Reads until a negative result, normally -EAGAIN for an empty queue. A SYNC result means the
    // kernel dropped events; the inner loop runs that resync to its end before normal reading goes
    // on.
    do {
      r = libevdev_next_event(t.dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
      if (r == LIBEVDEV_READ_STATUS_SYNC) {
        while (libevdev_next_event(t.dev, LIBEVDEV_READ_FLAG_SYNC, &ev) ==
               LIBEVDEV_READ_STATUS_SYNC) {
        }
      }
    } while (r >= 0);
    // For instance, with the Enter that launched the application still down, a grab now would
    // swallow its release and the desktop would go on seeing Enter held.
    if (!t.ningunaAbajo()) return;
    if (libevdev_grab(t.dev, LIBEVDEV_GRAB) < 0) {
      // agarrar is tried again from every despachar, so without avisado a keyboard held by another
      // program would fill the log.
      if (!t.avisado) anotar(sistema("no se pudo agarrar " + t.nombre + " (¿otro lo tiene?)"));
      t.avisado = true;
      return;
    }
    t.agarrado = true;
    t.avisado = false;
    anotar("teclado agarrado: " + t.nombre);
  }

  void soltarTeclado(Teclado& t) {
    if (!t.agarrado) return;
    libevdev_grab(t.dev, LIBEVDEV_UNGRAB);
    t.agarrado = false;
    anotar("teclado suelto: " + t.nombre);
  }

  // Empties the keyboard's queue into conmutador_ and dispatches once at the end, so a burst of
  // events goes out in order in one go.
  void leerTeclado(Teclado& t) {
    input_event ev{};
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    while (true) {
      const int r = libevdev_next_event(t.dev, flags, &ev);
      // -EAGAIN means two things: in normal mode the queue is empty; in sync mode only the resync
      // is finished, and events that came after it may still be waiting.
      if (r == -EAGAIN) {
        if (flags == LIBEVDEV_READ_FLAG_NORMAL) break;
        flags = LIBEVDEV_READ_FLAG_NORMAL;  // the resync is over
        continue;
      }
      // Only noted here: ejecutar still holds a pointer to this Teclado, and limpiarQuitados
      // removes it once that loop ends. quitar then dispatches what had been decided so far.
      if (r < 0) {
        anotar("el teclado " + t.nombre + " ya no responde (" + std::strerror(-r) + "): se deja");
        quitados_.push_back(t.nodo);
        return;
      }
      if (r == LIBEVDEV_READ_STATUS_SYNC) {
        if (flags == LIBEVDEV_READ_FLAG_NORMAL) {
          anotar("el núcleo descartó eventos de " + t.nombre + " (SYN_DROPPED): se resincroniza");
        }
        flags = LIBEVDEV_READ_FLAG_SYNC;
        // Skips SYN_DROPPED and the resync's own reports. The other sync events are the
        // differences between the last known and the real key state, such as a release that was
        // lost, and go on like ordinary events.
        if (ev.type == EV_SYN) continue;
      }
      // An ungrabbed keyboard still reaches the desktop directly; passing its events on as well
      // would type them twice.
      if (!t.agarrado) continue;
      const double tiempo =
          static_cast<double>(ev.input_event_sec) + static_cast<double>(ev.input_event_usec) * 1e-6;
      conmutador_.evento({ev.type, ev.code, ev.value, tiempo, t.id}, ahora());
    }
    despachar();
    if (!t.agarrado && conmutador_.agarrar()) agarrar(t);
  }

  // conmutador_ is told before the erase, while the id can still be read, and despachar sends out
  // what follows from it. An unknown node is ignored, which covers a keyboard that failed on read
  // and is then reported by udev too.
  void quitar(const std::string& nodo) {
    auto it = teclados_.find(nodo);
    if (it == teclados_.end()) return;
    conmutador_.quitarDispositivo(it->second->id, ahora());
    anotar("teclado quitado: " + it->second->nombre);
    teclados_.erase(it);
    despachar();
  }

  void limpiarQuitados() {
    for (const auto& n : quitados_) quitar(n);
    quitados_.clear();
  }

  void leerUdev() {
    while (udev_device* d = udev_monitor_receive_device(udev_monitor_)) {
      const char* accion = udev_device_get_action(d);
      const char* nodo = udev_device_get_devnode(d);
      if (accion && nodo && std::strcmp(accion, "remove") == 0) {
        quitar(nodo);
      } else if (accion && std::strcmp(accion, "add") == 0) {
        considerar(d);
      }
      udev_device_unref(d);
    }
  }

  // The LEDs the desktop sets on the virtual keyboard, on every real one.
  void leerLeds() {
    input_event evs[16];
    ssize_t n;
    while ((n = ::read(libevdev_uinput_get_fd(virtual_), evs, sizeof evs)) > 0) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof evs[0]; ++i) {
        if (evs[i].type != EV_LED) continue;
        leds_[evs[i].code] = evs[i].value != 0;
        for (auto& [nodo, t] : teclados_) {
          libevdev_kernel_set_led_value(t->dev, evs[i].code,
                                        evs[i].value ? LIBEVDEV_LED_ON : LIBEVDEV_LED_OFF);
        }
      }
    }
  }

  void aceptar() {
    const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EINTR) anotar(sistema("no se pudo aceptar una conexión"));
      return;
    }
    // Decided from what the kernel recorded when the peer connected, before a byte is read.
    ucred cred{};
    socklen_t largo = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &largo) != 0) {
      anotar("se rechaza una conexión: no se pudieron leer sus credenciales");
      ::close(fd);
      return;
    }
    posix::PoliticaPares politica;
    politica.grupo = grupo_;
    politica.aplicacion = opciones_.aplicacion;
    std::string motivo;
    if (auto rechazo = rechazoDeCliente(fd, politica, sesion_ != nullptr,
                                        sesion_ ? sesion_->usuario() : std::nullopt)) {
      motivo = *rechazo;
    } else if (cliente_) {
      motivo = "ya hay una aplicación conectada (uid " + std::to_string(cliente_->uid) + ")";
    }
    if (!motivo.empty()) {
      anotar("se rechaza al cliente uid " + std::to_string(cred.uid) + " pid " +
             std::to_string(cred.pid) + ": " + motivo);
      ::close(fd);
      return;
    }
    cliente_ = Cliente{fd, cred.uid, false};
    canal_ = pe::Canal(fd);
    anotar("aplicación conectada: uid " + std::to_string(cred.uid) + " pid " +
           std::to_string(cred.pid));
  }

  // Takes messages until none is left or the connection is cut; each is dispatched before the next
  // is read, so their effects come out in the order sent.
  void leerCliente() {
    while (cliente_) {
      bool cerrado = false;
      auto datos = canal_.recibir(cerrado);
      if (cerrado) {
        cerrarCliente("la aplicación se desconectó");
        return;
      }
      if (!datos) return;
      std::string error;
      auto m = pe::leer(*datos, error);
      if (!m) {
        cerrarCliente("la aplicación mandó " + error + ": se corta la conexión");
        return;
      }
      if (!cliente_->saludo) {
        if (m->tipo != pe::Tipo::hola) {
          cerrarCliente("la aplicación no empezó con hola: se corta la conexión");
          return;
        }
        // Sent before the versions are compared, so a peer with another version learns which one
        // the service speaks before it is cut off.
        canal_.enviar(pe::hola());
        if (m->numero != pe::kVersion) {
          cerrarCliente("la aplicación habla la versión " + std::to_string(m->numero) +
                        " del protocolo y este servicio la " + std::to_string(pe::kVersion) +
                        ": actualizá ambos del mismo paquete");
          return;
        }
        cliente_->saludo = true;
        conmutador_.conectar(ahora());
        // Forgets what the previous application was told; otherwise a new one would get no estado
        // when the count and the panic flag happened to be the same.
        enviadoEstado_.reset();
        despachar();
        continue;
      }
      // The application's types lie below hola (64): veredicto, 2, goes through, while pedido, 65,
      // or a second hola ends the connection.
      if (static_cast<std::uint8_t>(m->tipo) >= static_cast<std::uint8_t>(pe::Tipo::hola)) {
        cerrarCliente("la aplicación mandó un mensaje que solo manda el servicio: se corta");
        return;
      }
      conmutador_.mensaje(*m, ahora());
      despachar();
    }
  }

  void cerrarCliente(const std::string& porque) {
    if (!cliente_) return;
    if (!porque.empty()) anotar(porque + "; se sueltan los teclados");
    // The client is still set while this is dispatched, since conmutador_ may have messages and
    // key events left to put out. Only then is the descriptor closed, and canal_, which does not
    // own it, pointed at -1 so that it can't write to a reused number.
    conmutador_.desconectar(ahora());
    despachar();
    ::close(cliente_->fd);
    cliente_.reset();
    canal_ = pe::Canal(-1);
  }

  void revisarSesion() {
    const auto u = sesion_->usuario();
    anotar(u ? "sesión activa de uid " + std::to_string(*u) : "no hay sesión local activa");
    // A client running as root is not tied to a session and stays. For others, no active session
    // counts as a different user: the empty optional differs from any uid.
    if (cliente_ && cliente_->uid != 0 && u != cliente_->uid) {
      cerrarCliente("la sesión de la aplicación ya no es la activa");
    }
  }

  // Sends only changes, so despachar can call it every time. Nothing goes out before the greeting,
  // because hola has to be the first message.
  void enviarEstado() {
    if (!cliente_ || !cliente_->saludo) return;
    pe::Estado e{0, conmutador_.panico()};
    for (auto& [nodo, t] : teclados_) e.teclados += t->agarrado ? 1 : 0;
    if (enviadoEstado_ == e) return;
    enviadoEstado_ = e;
    canal_.enviar(pe::estado(e));
  }

  // What the decisions produced, out: the virtual devices' events, the application's messages,
  // the log; then the grabs as they should be.
  void despachar() {
    Salidas& s = conmutador_.salidas();
    for (const auto& e : s.eventos) {
      libevdev_uinput* ui = e.puntero ? puntero_ : virtual_;
      const int tecla = libevdev_uinput_write_event(ui, EV_KEY, e.codigo, e.valor);
      // Every event gets its own SYN_REPORT, so readers see presses one by one in this order and
      // not as one simultaneous change. The lower of the two results is negative if either write
      // failed.
      const int r = std::min(tecla, libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0));
      if (r < 0 && !avisoEscritura_) {
        anotar("no se pudo escribir en el dispositivo virtual: se pierden teclas");
        avisoEscritura_ = true;
      } else if (r >= 0) {
        avisoEscritura_ = false;
      }
    }
    for (const auto& m : s.mensajes) {
      if (cliente_ && !canal_.enviar(m) && !avisoLleno_) {
        anotar("la aplicación no lee lo que se le manda: se pierden mensajes");
        avisoLleno_ = true;
      }
    }
    for (const auto& r : s.registros) anotar(r);
    // Cleared once all three lists have been used; left in place, the same keys would be typed
    // again at the next call.
    s.limpiar();
    const bool quiero = conmutador_.agarrar();
    for (auto& [nodo, t] : teclados_) {
      if (quiero) {
        agarrar(*t);
      } else {
        soltarTeclado(*t);
      }
    }
    enviarEstado();
  }

  Opciones opciones_;
  std::optional<gid_t> grupo_;
  int escucha_;
  // Null with --sin-logind; uses of it have to check.
  SesionLogind* sesion_;
  libevdev_uinput* virtual_;
  libevdev_uinput* puntero_;
  udev* udev_ = nullptr;
  udev_monitor* udev_monitor_ = nullptr;
  // By device node. The unique_ptr keeps a Teclado at one address while the map changes, which the
  // pointers in deFds and the reference in abrir count on.
  std::map<std::string, std::unique_ptr<Teclado>> teclados_;
  std::vector<std::string> quitados_;
  // Last value the desktop set for each LED, by code.
  std::map<unsigned, bool> leds_;
  // Grows with each keyboard opened, so one that is unplugged and plugged back gets a new id and
  // is not mixed up with its former self.
  std::uint32_t proximoId_ = 1;
  Conmutador conmutador_;
  std::optional<Cliente> cliente_;
  pe::Canal canal_;
  std::optional<pe::Estado> enviadoEstado_;
  bool avisoLleno_ = false;
  bool avisoEscritura_ = false;  // a failed write was told, until one works again
};

}  // namespace

// Sets things up in order of need and returns the exit status: the parser's for help or wrong
// usage, 1 when a step fails, otherwise what ejecutar gives.
int ejecutarServicio(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Opciones o;
  LectorOpciones lector("tramola-entrada", kUso);
  lector
      .conValor("--aplicacion",
                [&](const std::string& v) -> std::string {
                  if (v.front() != '/') return "--aplicacion necesita una ruta absoluta";
                  o.aplicacion = v;
                  return {};
                })
      .conValor("--grupo",
                [&](const std::string& v) {
                  o.grupo = v;
                  return std::string();
                })
      .conValor("--socket",
                [&](const std::string& v) {
                  o.socket = v;
                  return std::string();
                })
      .bandera("--sin-logind", [&] { o.sinLogind = true; });
  if (auto estado = lector.leer(args, out, err)) return *estado;
  if (o.aplicacion.empty()) return lector.malUso(err, "falta --aplicacion");
  if (o.sinLogind && o.socket.empty()) {
    return lector.malUso(err, "--sin-logind va solo con --socket (es para pruebas)");
  }

  // Before any keyboard is touched, so an end signal arriving during the setup waits in the
  // descriptor and is handled on the loop's first turn.
  SenalesFin senales;
  if (senales.fd < 0) {
    err << "tramola-entrada: no se pueden atender las señales de fin\n";
    return 1;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Stays empty when the group does not exist; the service still starts, but the socket's group is
  // left as it was.
  std::optional<gid_t> grupo;
  if (const group* g = ::getgrnam(o.grupo.c_str())) {
    grupo = g->gr_gid;
  } else {
    anotar("no existe el grupo " + o.grupo + ": solo root puede conectarse");
  }
  std::string error;
  const int escucha = escuchar(o, grupo, error);
  if (escucha < 0) {
    anotar(error);
    return 1;
  }
  std::optional<SesionLogind> sesion;
  if (!o.sinLogind) {
    sesion.emplace();
    if (!sesion->abrir(error)) {
      anotar(error + ": sin logind no se sabe de quién es la sesión activa; no se acepta a nadie");
      return 1;
    }
  }
  libevdev_uinput* teclado = crearVirtual(false, error);
  // Not tried when the keyboard failed, so `error` keeps the first cause and one check of puntero
  // covers both.
  libevdev_uinput* puntero = teclado ? crearVirtual(true, error) : nullptr;
  if (!puntero) {
    anotar(error);
    if (teclado) libevdev_uinput_destroy(teclado);
    return 1;
  }
  int estado = 1;
  {
    // The inner scope destroys the service, and with it the keyboards, before the virtual devices
    // and the socket it borrows are released below.
    Servicio servicio(o, grupo, escucha, sesion ? &*sesion : nullptr, teclado, puntero);
    if (servicio.arrancar(error)) {
      estado = servicio.ejecutar(senales.fd);
    } else {
      anotar(error);
    }
  }
  libevdev_uinput_destroy(puntero);
  libevdev_uinput_destroy(teclado);
  ::close(escucha);
  return estado;
}

}  // namespace tramola::entrada
