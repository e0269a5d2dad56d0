#include "backends/linux/captura_teclas_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "backends/linux/propios_x11.h"
#include "backends/linux/traduccion_x11.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

using Reloj = std::chrono::steady_clock;

// The serving thread's log lines, written on the main queue like every other.
class RegistroEnCola final : public RegistroSistema {
 public:
  RegistroEnCola(ColaPrincipal& cola, RegistroSistema& registro)
      : cola_(cola), registro_(registro) {}
  void escribir(std::string_view linea) override {
    cola_.publicar([&r = registro_, l = std::string(linea)] { r.escribir(l); });
  }

 private:
  ColaPrincipal& cola_;
  RegistroSistema& registro_;
};

// One press waiting for the main queue's verdict.
struct Pedido {
  std::uint32_t tipo = 0;
  Evento evento;
  unsigned codigoX = 0;
  bool desdeXTest = false;
  bool desdeDispositivoPropio = false;  // Tramola's virtual device: its own, with no note
  bool recargaNavegador = false;
  // Under Estado::m.
  bool tomado = false;   // the main queue started on it
  bool vencido = false;  // the serving thread stopped waiting
  bool listo = false;
  Veredicto veredicto = Veredicto::pasar;
};

std::string nombreCombinacion(const TeclaDeInteres& t) {
  // As Linux desktops write combinations: "Ctrl+Alt+Left".
  std::string r;
  if (t.banderas & kControl) r += "Ctrl+";
  if (t.banderas & kOpcion) r += "Alt+";
  if (t.banderas & kMayusculas) r += "Shift+";
  if (t.banderas & kComando) r += "Super+";
  const unsigned long keysym = t.clase == TeclaDeInteres::Clase::multimedia
                                   ? keysymMultimedia(static_cast<std::uint32_t>(t.codigo))
                                   : keysymDeTecla(t.codigo);
  const char* nombre = keysym ? XKeysymToString(keysym) : nullptr;
  std::string tecla = nombre ? nombre : "la tecla " + std::to_string(t.codigo);
  if (tecla.size() == 1) tecla[0] = static_cast<char>(std::toupper(tecla[0]));
  return r + tecla;
}

}  // namespace

struct CapturaTeclasX11::Estado {
  Estado(ColaPrincipal& c, RegistroSistema& r, DiarioPropio& d, CallbackTap cb, Opciones o)
      : cola(c),
        registro(r),
        registroHilo(c, r),
        diario(d),
        callback(std::move(cb)),
        opciones(std::move(o)) {}

  // Main queue.
  ColaPrincipal& cola;
  RegistroSistema& registro;
  RegistroEnCola registroHilo;
  DiarioPropio& diario;
  CallbackTap callback;
  Opciones opciones;
  bool vivo = true;  // main queue: false once the tap is dropped
  std::weak_ptr<Estado> yo;

  std::atomic<bool> habilitado{true};

  // Shared between the main queue and the serving thread.
  std::mutex m;
  std::condition_variable cv;
  std::vector<TeclaDeInteres> pedidas;
  unsigned long generacionPedida = 0;
  unsigned long generacionHecha = 0;
  bool parar = false;
  int despertador = -1;  // eventfd

  // The serving thread's.
  std::unique_ptr<ConexionX11> conexion;
  std::unique_ptr<TraduccionX11> traduccion;
  Display* dpy = nullptr;
  unsigned long raiz = 0;
  int xiOpcode = -1;
  std::vector<int> xtest;
  std::optional<OrigenesPropiosX11> propios;  // the virtual device's events
  std::vector<Suscripcion> suscripciones;
  struct Captura {
    unsigned codigoX;
    unsigned estadoX;
    TeclaDeInteres tecla;
  };
  std::vector<Captura> capturas;
  std::set<std::string> rechazosAvisados;
  std::vector<TeclaDeInteres> ajenas;  // the keys of the last pass that another client holds
  std::map<unsigned, int> fuente;  // X keycode → the device of its last raw press
  std::set<unsigned> presionadas;  // keys whose press was seen and not yet released
  std::thread hilo;

  void servir();
  void aplicarCapturas();
  void alPresionar(const XKeyEvent& k, Reloj::time_point llegada);
  Veredicto pedirVeredicto(const std::shared_ptr<Pedido>& p);
  void veredictoEnCola(Pedido& p);
  void responder(Veredicto v, Reloj::time_point llegada);
  void despertar();
  const Captura* capturaDe(unsigned codigoX, unsigned estadoX) const;
};

std::unique_ptr<CapturaTeclasX11> CapturaTeclasX11::crear(
    const std::string& pantalla, ColaPrincipal& cola, RegistroSistema& registro,
    DiarioPropio& diario, CallbackTap callback, Opciones opciones, std::string& error) {
  auto e =
      std::make_shared<Estado>(cola, registro, diario, std::move(callback), std::move(opciones));
  e->yo = e;
  e->conexion = ConexionX11::abrir(pantalla, e->registroHilo, error);
  if (!e->conexion) return nullptr;
  e->despertador = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (e->despertador < 0) {
    error = "no se pudo crear un eventfd";
    return nullptr;
  }
  e->dpy = e->conexion->pantalla();
  e->raiz = DefaultRootWindow(e->dpy);
  e->traduccion = std::make_unique<TraduccionX11>(*e->conexion);
  // The repeats of a held key come without a release between them, so a press of a key already
  // down is a repeat.
  Bool soportada = False;
  XkbSetDetectableAutoRepeat(e->dpy, True, &soportada);
  if (auto xi = e->conexion->extension("XInputExtension")) {
    int mayor = 2, menor = 2;
    if (XIQueryVersion(e->dpy, &mayor, &menor) == Success) {
      e->xiOpcode = xi->opcode;
      e->xtest = dispositivosXTest(e->dpy);
      e->propios.emplace(e->dpy, e->opciones.nodoPropio);
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      unsigned char jerarquia[XIMaskLen(XI_LASTEVENT)] = {};
      XISetMask(bits, XI_RawKeyPress);
      XISetMask(bits, XI_RawKeyRelease);
      XISetMask(jerarquia, XI_HierarchyChanged);
      XIEventMask mascaras[] = {{XIAllMasterDevices, sizeof bits, bits},
                                {XIAllDevices, sizeof jerarquia, jerarquia}};
      XISelectEvents(e->dpy, e->raiz, mascaras, 2);
    }
  }
  Estado* s = e.get();
  s->suscripciones.push_back(e->conexion->alEvento(
      KeyPress, [s](const XEvent& ev) { s->alPresionar(ev.xkey, Reloj::now()); }));
  s->suscripciones.push_back(e->conexion->alEvento(KeyRelease, [s](const XEvent& ev) {
    // The release of a key while this client's grab is on comes here, and its raw event does not.
    s->presionadas.erase(ev.xkey.keycode);
  }));
  if (s->xiOpcode >= 0) {
    s->suscripciones.push_back(
        e->conexion->alEventoGenerico(s->xiOpcode, XI_RawKeyPress, [s](const XEvent& ev) {
          const auto* r = static_cast<const XIRawEvent*>(ev.xcookie.data);
          s->fuente[static_cast<unsigned>(r->detail)] = r->sourceid;
        }));
    // A device that comes or goes may take an id whose answer was kept.
    s->suscripciones.push_back(e->conexion->alEventoGenerico(
        s->xiOpcode, XI_HierarchyChanged, [s](const XEvent&) { s->propios->olvidar(); }));
    s->suscripciones.push_back(
        e->conexion->alEventoGenerico(s->xiOpcode, XI_RawKeyRelease, [s](const XEvent& ev) {
          const auto* r = static_cast<const XIRawEvent*>(ev.xcookie.data);
          s->presionadas.erase(static_cast<unsigned>(r->detail));
        }));
  }
  // After TraduccionX11's own handlers, which read the new keymap first.
  auto regrabar = [s](const XEvent&) { s->aplicarCapturas(); };
  s->suscripciones.push_back(e->conexion->alEvento(MappingNotify, regrabar));
  if (auto xkb = e->conexion->extension("XKEYBOARD")) {
    s->suscripciones.push_back(e->conexion->alEvento(xkb->primerEvento, [s](const XEvent& ev) {
      const int t = reinterpret_cast<const XkbEvent&>(ev).any.xkb_type;
      if (t == XkbMapNotify || t == XkbNewKeyboardNotify) s->aplicarCapturas();
    }));
  }
  XSync(e->dpy, False);
  e->hilo = std::thread([s] { s->servir(); });
  return std::unique_ptr<CapturaTeclasX11>(new CapturaTeclasX11(std::move(e)));
}

CapturaTeclasX11::~CapturaTeclasX11() {
  auto& e = *estado_;
  e.vivo = false;
  {
    std::lock_guard l(e.m);
    e.parar = true;
  }
  e.despertar();
  e.cv.notify_all();
  if (e.hilo.joinable()) e.hilo.join();
  // Closing the connection ends its grabs.
  e.suscripciones.clear();
  e.traduccion.reset();
  e.conexion.reset();
  ::close(e.despertador);
}

void CapturaTeclasX11::habilitar(bool habilitado) {
  estado_->habilitado = habilitado;
}

void CapturaTeclasX11::fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) {
  auto& e = *estado_;
  {
    std::lock_guard l(e.m);
    e.pedidas = teclas;
    ++e.generacionPedida;
  }
  e.despertar();
}

void CapturaTeclasX11::esperarCapturas() {
  auto& e = *estado_;
  std::unique_lock l(e.m);
  e.cv.wait(l, [&e] { return e.parar || e.generacionHecha == e.generacionPedida; });
}

void CapturaTeclasX11::Estado::despertar() {
  const std::uint64_t uno = 1;
  [[maybe_unused]] auto n = ::write(despertador, &uno, sizeof uno);
}

void CapturaTeclasX11::Estado::servir() {
  unsigned long hecha = 0;
  while (true) {
    unsigned long pedida;
    {
      std::lock_guard l(m);
      if (parar) return;
      pedida = generacionPedida;
    }
    if (pedida != hecha) {
      aplicarCapturas();
      hecha = pedida;
      {
        std::lock_guard l(m);
        generacionHecha = hecha;
      }
      cv.notify_all();
    }
    // Xlib may hold events it read while waiting for a reply: the descriptor does not show them.
    if (XEventsQueued(dpy, QueuedAlready) == 0) {
      pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {despertador, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        std::uint64_t n;
        [[maybe_unused]] auto r = ::read(despertador, &n, sizeof n);
      }
    }
    conexion->atender();
    if (conexion->perdida()) {
      // Nothing is grabbed any more, and nothing can be: wait to be dropped.
      std::unique_lock l(m);
      cv.wait(l, [this] { return parar; });
      return;
    }
  }
}

void CapturaTeclasX11::Estado::aplicarCapturas() {
  std::vector<TeclaDeInteres> teclas;
  {
    std::lock_guard l(m);
    teclas = pedidas;
  }
  XUngrabKey(dpy, AnyKey, AnyModifier, raiz);
  capturas.clear();
  const unsigned bloqueos = traduccion->bloqueos();
  // Every combination of the lock bits, so that the grab holds whatever locks are on.
  std::vector<unsigned> variantes;
  for (unsigned v = bloqueos;; v = (v - 1) & bloqueos) {
    variantes.push_back(v);
    if (v == 0) break;
  }
  std::vector<TeclaDeInteres> ajenasAhora;
  for (const auto& t : teclas) {
    const unsigned codigoX =
        t.clase == TeclaDeInteres::Clase::multimedia
            ? XKeysymToKeycode(dpy, keysymMultimedia(static_cast<std::uint32_t>(t.codigo)))
            : traduccion->codigoX(t.codigo);
    if (codigoX == 0) continue;  // this keyboard has no such key: nothing to press
    const unsigned estadoX = traduccion->estadoX(t.banderas);
    if (capturaDe(codigoX, estadoX)) continue;  // two codes of one key
    TrampaErroresX trampa(dpy);
    for (unsigned v : variantes) {
      XGrabKey(dpy, static_cast<int>(codigoX), estadoX | v, raiz, False, GrabModeAsync,
               GrabModeSync);
    }
    if (auto error = trampa.terminar()) {
      for (unsigned v : variantes) XUngrabKey(dpy, static_cast<int>(codigoX), estadoX | v, raiz);
      ajenasAhora.push_back(t);
      const std::string nombre = nombreCombinacion(t);
      if (rechazosAvisados.insert(nombre).second) {
        registroHilo.escribir(error->codigo == BadAccess
                                  ? "Tramola: otro programa ya usa la combinación " + nombre +
                                        "; Tramola no la puede tomar mientras ese programa la tenga"
                                  : "Tramola: el servidor X no dejó tomar la combinación " +
                                        nombre + ": " + error->texto);
      }
      continue;
    }
    capturas.push_back({codigoX, estadoX, t});
  }
  XFlush(dpy);
  if (ajenasAhora != ajenas) {
    ajenas = ajenasAhora;
    cola.publicar([yo = yo, ajenasAhora] {
      auto s = yo.lock();
      if (s && s->vivo && s->opciones.alCambiarAjenas) s->opciones.alCambiarAjenas(ajenasAhora);
    });
  }
}

const CapturaTeclasX11::Estado::Captura* CapturaTeclasX11::Estado::capturaDe(
    unsigned codigoX, unsigned estadoX) const {
  for (const auto& c : capturas) {
    if (c.codigoX == codigoX && c.estadoX == estadoX) return &c;
  }
  return nullptr;
}

// The press that froze the keyboard goes on to the focus, or is kept; either way the keyboard
// thaws. A kept press also ends the grab it started: what follows while the key is still down
// (the next key of fast typing, or what Tramola types in its place) goes to the focus as ever,
// and the key's repeats start the grab again, one at a time.
void CapturaTeclasX11::Estado::responder(Veredicto v, Reloj::time_point llegada) {
  if (v == Veredicto::tragar) {
    XUngrabKeyboard(dpy, CurrentTime);
  } else {
    XAllowEvents(dpy, ReplayKeyboard, CurrentTime);
  }
  XFlush(dpy);
  if (opciones.alResponder) {
    opciones.alResponder(std::chrono::duration<double>(Reloj::now() - llegada).count());
  }
}

void CapturaTeclasX11::Estado::alPresionar(const XKeyEvent& k, Reloj::time_point llegada) {
  // Every press that comes here started a grab and froze the keyboard until it is answered.
  const bool repeticion = !presionadas.insert(k.keycode).second;
  auto p = std::make_shared<Pedido>();
  p->codigoX = k.keycode;
  auto f = fuente.find(k.keycode);
  p->desdeXTest =
      f != fuente.end() && std::find(xtest.begin(), xtest.end(), f->second) != xtest.end();
  p->desdeDispositivoPropio = f != fuente.end() && propios && propios->esPropio(f->second);
  Evento& e = p->evento;
  e.ubicacion = Punto{static_cast<double>(k.x_root), static_cast<double>(k.y_root)};
  e.banderas = traduccion->banderasDeX(k.state);
  const unsigned long keysym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k.keycode), 0, 0);
  if (auto multimedia = multimediaDeKeysym(keysym)) {
    p->tipo = tipo_evento::kDefinidoPorSistema;
    e.subtipo = kSubtipoTeclasAuxiliares;
    e.data1 = (static_cast<std::int64_t>(*multimedia) << 16) |
              static_cast<std::int64_t>(kEstadoPresionada) | (repeticion ? 1 : 0);
    e.banderas |= kEstadoPresionada;
  } else if (auto codigo = traduccion->codigoDeX(k.keycode)) {
    p->tipo = tipo_evento::kTeclaAbajo;
    e.codigoTecla = *codigo;
    e.autorepeticion = repeticion;
  } else {
    responder(Veredicto::pasar, llegada);
    return;
  }
  e.tipo = p->tipo;
  if (const auto* c = capturaDe(k.keycode, k.state & ~traduccion->bloqueos())) {
    p->recargaNavegador = c->tecla.recargaNavegador;
  }

  responder(habilitado ? pedirVeredicto(p) : Veredicto::pasar, llegada);
}

// Hands the press to the main queue and waits for its answer until the deadline; past it, passes
// and disables the tap.
Veredicto CapturaTeclasX11::Estado::pedirVeredicto(const std::shared_ptr<Pedido>& p) {
  cola.publicar([yo = yo, p] {
    auto s = yo.lock();
    if (s && s->vivo) s->veredictoEnCola(*p);
  });
  std::unique_lock l(m);
  const auto limite = Reloj::now() + std::chrono::duration<double>(opciones.plazo);
  if (cv.wait_until(l, limite, [&] { return p->listo || parar; }) && p->listo) {
    return p->veredicto;
  }
  p->vencido = true;
  l.unlock();
  if (habilitado.exchange(false)) {
    cola.publicar([yo = yo] {
      auto s = yo.lock();
      if (s && s->vivo) s->callback(tipo_evento::kTapDeshabilitadoPorTiempo, Evento{});
    });
  }
  return Veredicto::pasar;
}

// On the main queue.
void CapturaTeclasX11::Estado::veredictoEnCola(Pedido& pedido) {
  auto* p = &pedido;
  {
    std::lock_guard l(m);
    if (p->vencido) return;
    p->tomado = true;
  }
  Evento e = p->evento;
  const int tipoX = KeyPress;
  if (p->desdeDispositivoPropio || diario.reconocer(tipoX, p->codigoX, p->desdeXTest)) {
    e.datosUsuario = kMarcaPropia;
  }
  Veredicto v;
  if (p->recargaNavegador && e.datosUsuario != kMarcaPropia && opciones.navegadorAlFrente &&
      opciones.navegadorAlFrente()) {
    v = Veredicto::pasar;  // the browser reloads on F5 by itself
  } else {
    v = callback(p->tipo, e);
  }
  {
    std::lock_guard l(m);
    p->veredicto = v;
    p->listo = true;
  }
  cv.notify_all();
}

}  // namespace tramola::linux_
