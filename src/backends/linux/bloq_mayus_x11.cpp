/*
 * Grabs the Caps Lock key on a private X connection and settles the lock state at the press.
 * fijar(0) opens the connection, takes the grab, registers the press handler and only then starts
 * the thread that runs servir(); another value tears it all down. Once the thread runs, it alone
 * serves the connection, and the main thread reaches it through an atomic flag and an eventfd.
 */
#include "backends/linux/bloq_mayus_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "backends/linux/conexion_x11.h"

namespace tramola::linux_ {

namespace {

class RegistroMudo final : public RegistroSistema {
 public:
  // The connection logs from the serving thread, so its lines are dropped here and never reach the
  // main thread's log.
  void escribir(std::string_view) override {}
};

}  // namespace

struct BloqMayusX11::Estado {
  RegistroMudo mudo;
  std::unique_ptr<ConexionX11> conexion;
  Suscripcion alPresionar;
  int despertador = -1;
  std::atomic<bool> parar{false};
  std::thread hilo;

  ~Estado() {
    // The thread uses the handler and the connection, so it is joined before either goes. The flag
    // is set before the write, so the woken loop finds it.
    if (hilo.joinable()) {
      parar = true;
      const std::uint64_t uno = 1;
      [[maybe_unused]] auto n = ::write(despertador, &uno, sizeof uno);
      hilo.join();
    }
    alPresionar.quitar();
    conexion.reset();
    if (despertador >= 0) ::close(despertador);
  }

  void servir() {
    Display* dpy = conexion->pantalla();
    while (!parar && !conexion->perdida()) {
      // Events Xlib has already read no longer show on the descriptor, and polling then could
      // sleep on them.
      if (XEventsQueued(dpy, QueuedAlready) == 0) {
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {despertador, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) continue;
      }
      conexion->atender();
    }
  }
};

BloqMayusX11::BloqMayusX11(std::string pantalla, RegistroSistema& registro)
    : pantalla_(std::move(pantalla)), registro_(registro) {}

BloqMayusX11::~BloqMayusX11() {
  detener();
}

bool BloqMayusX11::activo() const {
  return estado_ && !estado_->conexion->perdida();
}

void BloqMayusX11::detener() {
  estado_.reset();
}

void BloqMayusX11::fijar(std::int64_t valor) {
  if (valor != 0) {
    detener();
    return;
  }
  // A live grab is kept; one whose connection was lost is dropped and taken anew.
  if (activo()) return;
  detener();
  auto e = std::make_unique<Estado>();
  std::string error;
  e->conexion = ConexionX11::abrir(pantalla_, e->mudo, error);
  auto avisar = [this](const std::string& linea) {
    if (avisado_) return;
    avisado_ = true;
    registro_.escribir(linea);
  };
  if (!e->conexion) {
    avisar("Tramola: Bloq Mayús sin demora no puede actuar: " + error);
    return;
  }
  Display* dpy = e->conexion->pantalla();
  const KeyCode tecla = XKeysymToKeycode(dpy, XK_Caps_Lock);
  if (tecla == 0) {
    avisar("Tramola: Bloq Mayús sin demora no puede actuar: el teclado no tiene Bloq Mayús");
    return;
  }
  TrampaErroresX trampa(dpy);
  XGrabKey(dpy, tecla, AnyModifier, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeSync);
  // Ending the trap syncs with the server, so a refusal is known here. Returning destroys the
  // local state and closes its connection.
  if (auto fallo = trampa.terminar()) {
    avisar("Tramola: Bloq Mayús sin demora no puede actuar: " +
           std::string(fallo->codigo == BadAccess ? "otro programa ya toma la tecla Bloq Mayús"
                                                  : fallo->texto));
    return;
  }
  e->despertador = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The press already locked, as XKB's action does; the state before it says whether the user
  // was turning the lock off, which XKB would only do on the release.
  e->alPresionar = e->conexion->alEvento(KeyPress, [dpy, tecla](const XEvent& ev) {
    if (ev.xkey.keycode != tecla) return;
    // The event carries the modifiers from before the press: with the lock on, LockMask is set and
    // 0 unlocks; with it off, LockMask keeps it locked.
    const bool estaba = (ev.xkey.state & LockMask) != 0;
    XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, estaba ? 0 : LockMask);
    XAllowEvents(dpy, AsyncKeyboard, CurrentTime);
    XFlush(dpy);
  });
  estado_ = std::move(e);
  Estado* s = estado_.get();
  s->hilo = std::thread([s] { s->servir(); });
  // A later failure is logged again after a success.
  avisado_ = false;
}

}  // namespace tramola::linux_
