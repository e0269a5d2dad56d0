#include "backends/linux/x11/servidor_teclas_x11.h"

#include <poll.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/protocolo_teclas.h"
#include "backends/linux/x11/traduccion_x11.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

namespace pt = protocolo_teclas;
// CLOCK_MONOTONIC, which the application reads too.
using Reloj = std::chrono::steady_clock;

// How long a note of Tramola's own press waits for its event: it comes within microseconds, so
// this only bounds a note whose event took no grab.
constexpr double kVidaPropia = 0.5;

double segundosDesde(Reloj::time_point t) {
  return std::chrono::duration<double>(Reloj::now() - t).count();
}

// The log lines of this process go to the application, which writes them with its own: this
// process never writes to a terminal (a background process group that does may be stopped).
class RegistroAlCanal final : public RegistroSistema {
 public:
  explicit RegistroAlCanal(const CanalTeclas& canal) : canal_(canal) {}
  void escribir(std::string_view linea) override { canal_.enviar(pt::registro(linea)); }

 private:
  const CanalTeclas& canal_;
};

std::string nombreCombinacion(const TeclaDeInteres& t) {
  return escribirCombinacion(t.modificadores, t.tecla, "", EstiloTeclas::escritorioLinux);
}

}  // namespace

struct ServidorTeclasX11::Estado {
  explicit Estado(int fd) : canal(fd), registro(canal) {}

  CanalTeclas canal;
  RegistroAlCanal registro;
  std::unique_ptr<ConexionX11> conexion;
  std::unique_ptr<TraduccionX11> traduccion;
  Display* dpy = nullptr;
  unsigned long raiz = 0;
  int xiOpcode = -1;
  std::vector<Suscripcion> suscripciones;

  pt::Opciones opciones;
  bool habilitado = true;
  bool suelto = false;  // every grab let go until retomar
  bool cerrado = false;
  std::uint64_t siguienteId = 1;

  struct Captura {
    unsigned codigoX;
    unsigned estadoX;  // without the lock bits
    TeclaDeInteres tecla;
    bool operator==(const Captura&) const = default;
  };
  std::vector<TeclaDeInteres> pedidas;
  std::uint64_t generacion = 0;
  std::vector<Captura> capturas;
  // Combinations another client held when they were first grabbed: theirs from then on, whatever
  // the keymap does, until the application asks for another list.
  std::vector<TeclaDeInteres> ajenas;
  std::set<std::string> rechazosAvisados;

  // Caps Lock on press.
  bool bloqMayusPedido = false;
  unsigned teclaBloqMayus = 0;  // grabbed now; 0: not
  bool bloqMayusAvisado = false;

  // Keys whose grabbed press was answered and whose release was not seen yet: a press of one of
  // them is a repeat. Their releases are read from raw events, selected only while there are any.
  std::set<unsigned> retenidas;
  bool escuchaSoltar = false;

  struct Propia {
    unsigned codigoX, estadoX;
    Reloj::time_point cuando;
  };
  std::deque<Propia> propias;
  // Messages that change grabs, come while the keyboard waited for a verdict: taken after it.
  std::vector<pt::Mensaje> diferidos;

  bool iniciar(const std::string& pantalla, std::string& error);
  int ejecutar();
  void leerCanal();
  void tratar(const pt::Mensaje& m);
  void aplicarCapturas(bool listaNueva);
  std::vector<Captura> deseadas();
  void soltarTodo();
  void fijarBloqMayus();
  void alPresionar(const XKeyEvent& k);
  bool esperarVeredicto(std::uint64_t id, bool& tragar);
  bool reconocerPropia(unsigned codigoX, unsigned estadoX);
  void retener(unsigned codigoX);
  void liberar(unsigned codigoX);
  void seleccionarSoltar(bool si);
  unsigned variantesBloqueo(std::vector<unsigned>& v) const;
  bool tomadaPorXI2(unsigned codigoX, unsigned estadoX, const std::vector<unsigned>& variantes);
  bool superTomadoPorOtro();
  const Captura* capturaDe(unsigned codigoX, unsigned estadoX) const;
};

std::unique_ptr<ServidorTeclasX11> ServidorTeclasX11::crear(const std::string& pantalla, int fd,
                                                            std::string& error) {
  auto e = std::make_unique<Estado>(fd);
  if (!e->iniciar(pantalla, error)) return nullptr;
  return std::unique_ptr<ServidorTeclasX11>(new ServidorTeclasX11(std::move(e)));
}

ServidorTeclasX11::ServidorTeclasX11(std::unique_ptr<Estado> e) : estado_(std::move(e)) {}

ServidorTeclasX11::~ServidorTeclasX11() {
  auto& e = *estado_;
  e.suscripciones.clear();
  e.traduccion.reset();
  e.conexion.reset();  // its grabs go with it
}

int ServidorTeclasX11::ejecutar() {
  return estado_->ejecutar();
}

bool ServidorTeclasX11::Estado::iniciar(const std::string& pantalla, std::string& error) {
  conexion = ConexionX11::abrir(pantalla, registro, error);
  if (!conexion) return false;
  conexion->callarPerdida();  // the application's own connection says it
  dpy = conexion->pantalla();
  raiz = DefaultRootWindow(dpy);
  traduccion = std::make_unique<TraduccionX11>(*conexion);
  // The repeats of a held key come without a release between them, so a press of a key still
  // held is a repeat.
  Bool soportada = False;
  XkbSetDetectableAutoRepeat(dpy, True, &soportada);
  if (auto xi = conexion->extension("XInputExtension")) {
    int mayor = 2, menor = 2;
    if (XIQueryVersion(dpy, &mayor, &menor) == Success) xiOpcode = xi->opcode;
  }
  suscripciones.push_back(
      conexion->alEvento(KeyPress, [this](const XEvent& ev) { alPresionar(ev.xkey); }));
  // The release of a key while this client's grab is on comes here, and its raw event does not.
  suscripciones.push_back(
      conexion->alEvento(KeyRelease, [this](const XEvent& ev) { liberar(ev.xkey.keycode); }));
  if (xiOpcode >= 0) {
    suscripciones.push_back(
        conexion->alEventoGenerico(xiOpcode, XI_RawKeyRelease, [this](const XEvent& ev) {
          liberar(static_cast<unsigned>(static_cast<const XIRawEvent*>(ev.xcookie.data)->detail));
        }));
  }
  // After TraduccionX11's own handlers, which read the new keymap first.
  auto mapa = [this](const XEvent&) {
    aplicarCapturas(false);
    if (teclaBloqMayus != 0 && XKeysymToKeycode(dpy, XK_Caps_Lock) != teclaBloqMayus) {
      fijarBloqMayus();
    }
  };
  suscripciones.push_back(conexion->alEvento(MappingNotify, mapa));
  if (auto xkb = conexion->extension("XKEYBOARD")) {
    suscripciones.push_back(conexion->alEvento(xkb->primerEvento, [mapa](const XEvent& ev) {
      const int t = reinterpret_cast<const XkbEvent&>(ev).any.xkb_type;
      if (t == XkbMapNotify || t == XkbNewKeyboardNotify) mapa(ev);
    }));
  }
  XSync(dpy, False);
  canal.enviar(pt::hola());
  return true;
}

int ServidorTeclasX11::Estado::ejecutar() {
  while (!cerrado && !conexion->perdida()) {
    // Xlib may hold events it read while waiting for a reply: the descriptor does not show them.
    if (XEventsQueued(dpy, QueuedAlready) == 0) {
      pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {canal.descriptor(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) leerCanal();
      if (cerrado) break;
    }
    conexion->atender();
  }
  return conexion->perdida() ? 1 : 0;
}

void ServidorTeclasX11::Estado::leerCanal() {
  while (!cerrado) {
    auto datos = canal.recibir(cerrado);
    if (!datos) return;
    std::string error;
    auto m = pt::leer(*datos, error);
    if (!m) {
      // Both ends are one build: a message that cannot be read means the other end is not ours.
      registro.escribir("Tramola: el proceso de las teclas recibió " + error + "; termina");
      cerrado = true;
      return;
    }
    tratar(*m);
  }
}

void ServidorTeclasX11::Estado::tratar(const pt::Mensaje& m) {
  switch (m.tipo) {
    case pt::Tipo::fijarTeclas: {
      const bool nueva = m.teclas != pedidas;
      pedidas = m.teclas;
      generacion = m.numero;
      aplicarCapturas(nueva);
      break;
    }
    case pt::Tipo::habilitar:
      habilitado = m.si;
      break;
    case pt::Tipo::soltar:
      suelto = true;
      soltarTodo();
      canal.enviar(pt::simple(pt::Tipo::suelto));
      break;
    case pt::Tipo::retomar:
      if (!suelto) break;
      suelto = false;
      aplicarCapturas(false);
      fijarBloqMayus();
      break;
    case pt::Tipo::bloqMayus:
      bloqMayusPedido = m.si;
      fijarBloqMayus();
      break;
    case pt::Tipo::opciones:
      opciones = m.opciones;
      break;
    case pt::Tipo::propia: {
      const unsigned estado = m.estadoX & ~traduccion->bloqueos();
      // Only a press that one of the grabs will see is noted; any other never comes here.
      if (!capturaDe(m.codigoX, estado)) break;
      const auto ahora = Reloj::now();
      while (!propias.empty() &&
             std::chrono::duration<double>(ahora - propias.front().cuando).count() > kVidaPropia) {
        propias.pop_front();
      }
      propias.push_back({m.codigoX, estado, ahora});
      break;
    }
    case pt::Tipo::veredicto:
      break;  // late: the press it answers was passed at the deadline
    default:
      break;  // the application's own messages never come here
  }
}

unsigned ServidorTeclasX11::Estado::variantesBloqueo(std::vector<unsigned>& v) const {
  const unsigned bloqueos = traduccion->bloqueos();
  v.clear();
  // Every combination of the lock bits, so that the grab holds whatever locks are on.
  for (unsigned b = bloqueos;; b = (b - 1) & bloqueos) {
    v.push_back(b);
    if (b == 0) break;
  }
  return bloqueos;
}

std::vector<ServidorTeclasX11::Estado::Captura> ServidorTeclasX11::Estado::deseadas() {
  std::vector<Captura> r;
  for (const auto& t : pedidas) {
    if (std::find(ajenas.begin(), ajenas.end(), t) != ajenas.end()) continue;
    const unsigned codigoX = traduccion->codigoX(t.tecla);
    if (codigoX == 0) continue;  // this keyboard has no such key: nothing to press
    const unsigned estadoX = traduccion->estadoX(t.modificadores);
    const bool repetida = std::any_of(r.begin(), r.end(), [&](const Captura& c) {
      return c.codigoX == codigoX && c.estadoX == estadoX;
    });
    if (!repetida) r.push_back({codigoX, estadoX, t});  // two codes of one key: the first
  }
  return r;
}

// With `listaNueva` the application asked for other keys, and every combination is tried again,
// those another client held too. Otherwise (the keymap changed) only the grabs whose key moved
// are redone: a keymap change that touches none of them (the spare key Tramola maps to type a
// character) changes nothing here, and other clients that grab again after it (window managers
// do) find the server as they left it.
void ServidorTeclasX11::Estado::aplicarCapturas(bool listaNueva) {
  if (listaNueva) ajenas.clear();
  std::vector<unsigned> variantes;
  variantesBloqueo(variantes);
  std::vector<Captura> quiero = suelto ? std::vector<Captura>{} : deseadas();
  for (const auto& c : capturas) {
    if (std::find(quiero.begin(), quiero.end(), c) != quiero.end()) continue;
    for (unsigned v : variantes) XUngrabKey(dpy, static_cast<int>(c.codigoX), c.estadoX | v, raiz);
  }
  std::vector<Captura> hechas;
  // A client that holds Super alone (a desktop's window overview on the key: mutter does) gets
  // every press of Super first, and with it the keys pressed while Super is down: no Super
  // combination would ever reach these grabs. Asked only when a Super combination is to be
  // grabbed now: the question takes grabs of its own for a moment, and a keymap change that
  // moves no key (the spare key of a typed character, the keymap of another keyboard) must
  // not take any while the user types; with one asked on every such change, Xorg lost runs of
  // the keys typed after a Super+2.
  const bool superAjeno =
      std::any_of(quiero.begin(), quiero.end(),
                  [this](const Captura& c) {
                    return (c.tecla.modificadores & kSuper) != 0 &&
                           std::find(capturas.begin(), capturas.end(), c) == capturas.end();
                  }) &&
      superTomadoPorOtro();
  for (const auto& c : quiero) {
    if (std::find(capturas.begin(), capturas.end(), c) != capturas.end()) {
      hechas.push_back(c);
      continue;
    }
    const std::string nombre = nombreCombinacion(c.tecla);
    auto rechazar = [&](const std::string& linea) {
      ajenas.push_back(c.tecla);
      if (rechazosAvisados.insert(nombre).second) registro.escribir(linea);
    };
    if (superAjeno && (c.tecla.modificadores & kSuper) != 0) {
      rechazar(
          "Tramola: otro programa toma la tecla Super sola (la vista general del escritorio, "
          "por ejemplo), así que " +
          nombre + " no le llega a Tramola");
      continue;
    }
    // Window managers that grab through XInput 2 (mutter) are not refused the core grabs'
    // way: their grabs are asked for first.
    if (tomadaPorXI2(c.codigoX, c.estadoX, variantes)) {
      rechazar("Tramola: otro programa ya usa la combinación " + nombre +
               "; Tramola no la puede tomar mientras ese programa la tenga");
      continue;
    }
    TrampaErroresX trampa(dpy);
    for (unsigned v : variantes) {
      XGrabKey(dpy, static_cast<int>(c.codigoX), c.estadoX | v, raiz, False, GrabModeAsync,
               GrabModeSync);
    }
    if (auto error = trampa.terminar()) {
      for (unsigned v : variantes) {
        XUngrabKey(dpy, static_cast<int>(c.codigoX), c.estadoX | v, raiz);
      }
      rechazar(error->codigo == BadAccess
                   ? "Tramola: otro programa ya usa la combinación " + nombre +
                         "; Tramola no la puede tomar mientras ese programa la tenga"
                   : "Tramola: el servidor X no dejó tomar la combinación " + nombre + ": " +
                         error->texto);
      continue;
    }
    hechas.push_back(c);
  }
  capturas = std::move(hechas);
  XFlush(dpy);
  canal.enviar(pt::hechas(generacion, ajenas));
}

// Tries the grab through XInput 2, where another client's XInput 2 grab refuses it (the core
// grabs' conflicts do not see those), and lets go of what it took at once.
bool ServidorTeclasX11::Estado::tomadaPorXI2(unsigned codigoX, unsigned estadoX,
                                             const std::vector<unsigned>& variantes) {
  if (xiOpcode < 0) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_KeyPress);
  XIEventMask mascara{XIAllMasterDevices, sizeof bits, bits};
  std::vector<XIGrabModifiers> mods;
  for (unsigned v : variantes) mods.push_back({static_cast<int>(estadoX | v), 0});
  TrampaErroresX trampa(dpy);
  const int fallidas =
      XIGrabKeycode(dpy, XIAllMasterDevices, static_cast<int>(codigoX), raiz, XIGrabModeAsync,
                    XIGrabModeAsync, False, &mascara, static_cast<int>(mods.size()), mods.data());
  std::vector<XIGrabModifiers> tomadas;
  for (const auto& m : mods) {
    if (m.status == XIGrabSuccess) tomadas.push_back({m.modifiers, 0});
  }
  if (!tomadas.empty()) {
    XIUngrabKeycode(dpy, XIAllMasterDevices, static_cast<int>(codigoX), raiz,
                    static_cast<int>(tomadas.size()), tomadas.data());
  }
  trampa.terminar();
  return fallidas > 0;
}

bool ServidorTeclasX11::Estado::superTomadoPorOtro() {
  std::vector<unsigned> variantes;
  variantesBloqueo(variantes);
  for (unsigned long keysym : {XK_Super_L, XK_Super_R}) {
    const KeyCode k = XKeysymToKeycode(dpy, keysym);
    if (k == 0) continue;
    if (tomadaPorXI2(k, 0, variantes)) return true;
    TrampaErroresX trampa(dpy);
    XGrabKey(dpy, k, 0, raiz, False, GrabModeAsync, GrabModeAsync);
    const auto error = trampa.terminar();
    if (!error) {
      XUngrabKey(dpy, k, 0, raiz);
    } else if (error->codigo == BadAccess) {
      return true;
    }
  }
  return false;
}

void ServidorTeclasX11::Estado::soltarTodo() {
  std::vector<unsigned> variantes;
  variantesBloqueo(variantes);
  for (const auto& c : capturas) {
    for (unsigned v : variantes) XUngrabKey(dpy, static_cast<int>(c.codigoX), c.estadoX | v, raiz);
  }
  capturas.clear();
  if (teclaBloqMayus != 0) {
    XUngrabKey(dpy, static_cast<int>(teclaBloqMayus), AnyModifier, raiz);
    teclaBloqMayus = 0;
  }
  XSync(dpy, False);
}

void ServidorTeclasX11::Estado::fijarBloqMayus() {
  if (teclaBloqMayus != 0) {
    XUngrabKey(dpy, static_cast<int>(teclaBloqMayus), AnyModifier, raiz);
    teclaBloqMayus = 0;
  }
  if (bloqMayusPedido && !suelto) {
    auto avisar = [this](const std::string& linea) {
      if (bloqMayusAvisado) return;
      bloqMayusAvisado = true;
      registro.escribir(linea);
    };
    const KeyCode tecla = XKeysymToKeycode(dpy, XK_Caps_Lock);
    if (tecla == 0) {
      avisar("Tramola: Bloq Mayús sin demora no puede actuar: el teclado no tiene Bloq Mayús");
    } else {
      TrampaErroresX trampa(dpy);
      XGrabKey(dpy, tecla, AnyModifier, raiz, False, GrabModeAsync, GrabModeSync);
      if (auto fallo = trampa.terminar()) {
        XUngrabKey(dpy, tecla, AnyModifier, raiz);
        avisar("Tramola: Bloq Mayús sin demora no puede actuar: " +
               std::string(fallo->codigo == BadAccess ? "otro programa ya toma la tecla Bloq Mayús"
                                                      : fallo->texto));
      } else {
        teclaBloqMayus = tecla;
        bloqMayusAvisado = false;
      }
    }
  }
  XFlush(dpy);
  canal.enviar(pt::conBandera(pt::Tipo::estadoBloqMayus, teclaBloqMayus != 0));
}

const ServidorTeclasX11::Estado::Captura* ServidorTeclasX11::Estado::capturaDe(
    unsigned codigoX, unsigned estadoX) const {
  for (const auto& c : capturas) {
    if (c.codigoX == codigoX && c.estadoX == estadoX) return &c;
  }
  return nullptr;
}

bool ServidorTeclasX11::Estado::reconocerPropia(unsigned codigoX, unsigned estadoX) {
  const auto ahora = Reloj::now();
  for (auto it = propias.begin(); it != propias.end(); ++it) {
    if (std::chrono::duration<double>(ahora - it->cuando).count() > kVidaPropia) continue;
    if (it->codigoX == codigoX && it->estadoX == estadoX) {
      propias.erase(propias.begin(), it + 1);
      return true;
    }
  }
  return false;
}

void ServidorTeclasX11::Estado::seleccionarSoltar(bool si) {
  if (xiOpcode < 0 || si == escuchaSoltar) return;
  escuchaSoltar = si;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (si) XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mascara{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(dpy, raiz, &mascara, 1);
}

void ServidorTeclasX11::Estado::retener(unsigned codigoX) {
  retenidas.insert(codigoX);
  seleccionarSoltar(true);
}

void ServidorTeclasX11::Estado::liberar(unsigned codigoX) {
  if (retenidas.erase(codigoX) != 0 && retenidas.empty()) {
    seleccionarSoltar(false);
    XFlush(dpy);
  }
}

// Every press that comes here started a grab and froze the keyboard until it is answered.
void ServidorTeclasX11::Estado::alPresionar(const XKeyEvent& k) {
  const auto llegada = Reloj::now();
  // What the application sent before this press reached the server is read first: a note of
  // Tramola's own press, above all.
  leerCanal();
  if (k.keycode == teclaBloqMayus && teclaBloqMayus != 0) {
    // The press already locked, as XKB's action does; the state before it says whether the user
    // was turning the lock off, which XKB would only do on the release.
    const bool estaba = (k.state & LockMask) != 0;
    XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, estaba ? 0 : LockMask);
    XUngrabKeyboard(dpy, CurrentTime);
    XFlush(dpy);
    return;
  }
  const bool repeticion = retenidas.count(k.keycode) != 0;
  const unsigned estado = k.state & ~traduccion->bloqueos();
  pt::Pedido p;
  p.llegada = std::chrono::duration<double>(llegada.time_since_epoch()).count();
  p.codigoX = k.keycode;
  p.desdeDispositivoPropio = reconocerPropia(k.keycode, estado);
  Evento& e = p.evento;
  e.ubicacion = Punto{static_cast<double>(k.x_root), static_cast<double>(k.y_root)};
  e.modificadores = traduccion->modificadoresDeX(k.state);
  e.tiempo = tiempoDeX(k.time, p.llegada);
  const auto tecla = traduccion->teclaDeX(k.keycode);
  const bool conocida = tecla.has_value();
  p.tipo = tipo_evento::kTeclaAbajo;
  e.tipo = p.tipo;
  e.tecla = tecla.value_or(-1);
  e.autorepeticion = repeticion;
  if (const auto* c = capturaDe(k.keycode, estado)) p.recargaNavegador = c->tecla.recargaNavegador;

  bool tragar = false;
  if (conocida && habilitado && !suelto && !cerrado) {
    p.id = siguienteId++;
    if (canal.enviar(pt::pedido(p)) && !esperarVeredicto(p.id, tragar) && !cerrado) {
      habilitado = false;
      canal.enviar(pt::simple(pt::Tipo::vencido));
    }
  }
  // While the keyboard is still frozen, so that the key's release cannot come before it.
  retener(k.keycode);
  if (tragar) {
    // A kept press also ends the grab it started: what follows while the key is still down (the
    // next key of fast typing, or what Tramola types in its place) goes to the focus as ever.
    XUngrabKeyboard(dpy, CurrentTime);
  } else {
    XAllowEvents(dpy, ReplayKeyboard, CurrentTime);
  }
  XFlush(dpy);
  if (opciones.medir) canal.enviar(pt::respuesta(segundosDesde(llegada)));
  if (p.id != 0 && !cerrado) {
    // Once the server has thawed the keyboard, the application may act: what its action asks of
    // the server then never comes before the thaw.
    XSync(dpy, False);
    canal.enviar(pt::liberado(p.id));
  }
  auto diferidosAhora = std::move(diferidos);
  diferidos.clear();
  for (const auto& m : diferidosAhora) tratar(m);
}

// Waits for the verdict of press `id` until the deadline, serving the application's other
// messages meanwhile; false past it.
bool ServidorTeclasX11::Estado::esperarVeredicto(std::uint64_t id, bool& tragar) {
  const auto limite = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(
                                         std::chrono::duration<double>(opciones.plazo));
  while (!cerrado) {
    while (true) {
      auto datos = canal.recibir(cerrado);
      if (!datos) break;
      std::string error;
      auto m = pt::leer(*datos, error);
      if (!m) {
        registro.escribir("Tramola: el proceso de las teclas recibió " + error + "; termina");
        cerrado = true;
        return true;
      }
      if (m->tipo == pt::Tipo::veredicto && m->numero == id) {
        tragar = m->si;
        return true;
      }
      if (m->tipo == pt::Tipo::fijarTeclas || m->tipo == pt::Tipo::retomar ||
          m->tipo == pt::Tipo::bloqMayus) {
        // Grabs change once the keyboard moves again; the rest is taken now.
        diferidos.push_back(std::move(*m));
        continue;
      }
      tratar(*m);
    }
    if (cerrado) return true;
    const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    if (resto.count() <= 0) return false;
    pollfd fd{canal.descriptor(), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(resto.count()) + 1);
  }
  return true;
}

}  // namespace tramola::linux_
