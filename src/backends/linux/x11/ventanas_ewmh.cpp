/*
 * Reads what an EWMH window manager publishes about client windows and asks it for changes with
 * client messages sent to the root window. Readings check first that the connection is not lost,
 * then give an empty value, or a default such as normal or opaque, when a property is missing.
 * Requests funnel into `mensajeRaiz`, which confirms that the window exists and reports whether
 * the sending raised an X error, not whether the window manager obeyed. A change of geometry may
 * first have to take the window out of a state and wait for that.
 */
#include "backends/linux/x11/ventanas_ewmh.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "backends/linux/x11/propiedades_x11.h"

namespace tramola::linux_ {
namespace {

// Same order as `Atomo`, whose values index the atoms interned from this list: a name added or
// moved here must be added or moved there too.
constexpr std::array kNombres = {
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MODAL",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
};
enum Atomo {
  kActiva,
  kPila,
  kPid,
  kNombre,
  kUtf8,
  kBordes,
  kEstado,
  kOculta,
  kMaxVertical,
  kMaxHorizontal,
  kCompleta,
  kArriba,
  kModal,
  kWmEstado,
  kCambiarEstado,
  kMoverRedimensionar,
  kTipo,
  kTipoNormal,
  kTipoDialogo,
  kTipoDock,
  kTipoEscritorio,
  kOpacidad,
  kEscritorio,
  kEscritorioActual,
};

// Pagers and tools ask as source 2: the window manager obeys them as it obeys the user.
constexpr long kFuenteHerramienta = 2;
// The action codes that EWMH defines for the first value of a _NET_WM_STATE message.
constexpr long kQuitar = 0, kAgregar = 1;
// How long a move waits for a maximised or full-screen window to leave that state.
constexpr auto kEsperaEstado = std::chrono::milliseconds(250);

}  // namespace

struct VentanasEwmh::Atomos {
  std::array<Atom, kNombres.size()> a{};
  Atom operator[](Atomo i) const { return a[i]; }
};

// `raiz_` is computed from `dpy_`, so `dpy_` has to stay declared before it in the class.
VentanasEwmh::VentanasEwmh(ConexionX11& conexion)
    : conexion_(conexion), dpy_(conexion.pantalla()), raiz_(DefaultRootWindow(dpy_)) {
  auto a = std::make_shared<Atomos>();
  // One request interns the whole list instead of a round trip a name. False creates the atoms the
  // server does not have yet, so an entry does not come back as None and match by accident.
  XInternAtoms(dpy_, const_cast<char**>(kNombres.data()), kNombres.size(), False, a->a.data());
  a_ = std::move(a);
}

Tamano VentanasEwmh::tamanoRaiz() const {
  // Xlib answers from the screen data it holds for the connection, with no round trip.
  int s = DefaultScreen(dpy_);
  return {static_cast<double>(DisplayWidth(dpy_, s)), static_cast<double>(DisplayHeight(dpy_, s))};
}

VentanaX VentanasEwmh::activa() const {
  if (conexion_.perdida()) return 0;
  return ventanaActiva(dpy_).value_or(0);
}

std::vector<VentanaX> VentanasEwmh::pila() const {
  if (conexion_.perdida()) return {};
  auto v = leerVentanas(dpy_, raiz_, "_NET_CLIENT_LIST_STACKING");
  if (!v) return {};
  // EWMH lists the stack bottom to top; reading it backwards puts the front window first.
  return std::vector<VentanaX>(v->rbegin(), v->rend());
}

std::int32_t VentanasEwmh::pid(VentanaX v) const {
  if (conexion_.perdida()) return 0;
  return pidDeVentana(dpy_, v).value_or(0);
}

std::optional<std::string> VentanasEwmh::titulo(VentanaX v) const {
  if (conexion_.perdida()) return std::nullopt;
  return tituloDeVentana(dpy_, v);
}

std::optional<Rect> VentanasEwmh::marco(VentanaX v) const {
  if (v == 0 || conexion_.perdida()) return std::nullopt;
  Window raizGeometria = 0, hijo = 0;
  int x = 0, y = 0, rx = 0, ry = 0;
  unsigned ancho = 0, alto = 0, borde = 0, profundidad = 0;
  {
    TrampaErroresX trampa(dpy_);
    Status g = XGetGeometry(dpy_, v, &raizGeometria, &x, &y, &ancho, &alto, &borde, &profundidad);
    // The client's own origin in root coordinates. The x and y of XGetGeometry would not do: they
    // are relative to the parent, which is usually the window manager's frame.
    Bool t = XTranslateCoordinates(dpy_, v, raiz_, 0, 0, &rx, &ry, &hijo);
    // The trap is closed before the results are looked at, so an error from a window destroyed
    // between the two calls is collected here whichever of them failed.
    if (trampa.terminar() || !g || !t) return std::nullopt;
  }
  // left, right, top, bottom; none without a frame.
  auto b = cardinales(v, "_NET_FRAME_EXTENTS");
  long izq = 0, der = 0, arr = 0, aba = 0;
  if (b && b->size() >= 4) {
    izq = static_cast<long>((*b)[0]);
    der = static_cast<long>((*b)[1]);
    arr = static_cast<long>((*b)[2]);
    aba = static_cast<long>((*b)[3]);
  }
  // From the client's inner origin out to the frame's corner. With rx 105, a width of 800, no
  // border and 5 on the left and right, the frame starts at x 100 and is 810 wide.
  return Rect{static_cast<double>(rx - izq - static_cast<long>(borde)),
              static_cast<double>(ry - arr - static_cast<long>(borde)),
              static_cast<double>(ancho + 2 * borde + izq + der),
              static_cast<double>(alto + 2 * borde + arr + aba)};
}

std::optional<std::vector<unsigned long>> VentanasEwmh::lista(VentanaX v, const char* nombre,
                                                              const char* tipo) const {
  if (conexion_.perdida()) return std::nullopt;
  return leerLista32(dpy_, v, nombre, tipo);
}

std::optional<EstadoVentanaX> VentanasEwmh::estado(VentanaX v) const {
  auto s = lista(v, "_NET_WM_STATE", "ATOM");
  // A missing list is ambiguous: a live window may simply have no state. Only then is the server
  // asked whether the window exists; if it does, the flags below stay false.
  if (!s && !existe(v)) return std::nullopt;
  EstadoVentanaX e;
  for (unsigned long atomo : s.value_or(std::vector<unsigned long>{})) {
    const auto& a = *a_;
    e.oculta = e.oculta || atomo == a[kOculta];
    e.maximizadaVertical = e.maximizadaVertical || atomo == a[kMaxVertical];
    e.maximizadaHorizontal = e.maximizadaHorizontal || atomo == a[kMaxHorizontal];
    e.pantallaCompleta = e.pantallaCompleta || atomo == a[kCompleta];
    e.arriba = e.arriba || atomo == a[kArriba];
    e.modal = e.modal || atomo == a[kModal];
  }
  // ICCCM's own word for a minimised client, which every window manager keeps.
  auto w = lista(v, "WM_STATE", "WM_STATE");
  if (w && !w->empty() && (*w)[0] == IconicState) e.oculta = true;
  return e;
}

TipoVentanaX VentanasEwmh::tipo(VentanaX v) const {
  auto t = lista(v, "_NET_WM_WINDOW_TYPE", "ATOM");
  if (!t) return TipoVentanaX::normal;
  // The client lists its types in order of preference, so the first known one decides. A list of
  // unknown types only ends as `otro`; an empty or missing one counts as normal.
  for (unsigned long atomo : *t) {
    if (atomo == (*a_)[kTipoNormal]) return TipoVentanaX::normal;
    if (atomo == (*a_)[kTipoDialogo]) return TipoVentanaX::dialogo;
    if (atomo == (*a_)[kTipoDock]) return TipoVentanaX::dock;
    if (atomo == (*a_)[kTipoEscritorio]) return TipoVentanaX::escritorio;
  }
  return t->empty() ? TipoVentanaX::normal : TipoVentanaX::otro;
}

double VentanasEwmh::opacidad(VentanaX v) const {
  auto o = lista(v, "_NET_WM_WINDOW_OPACITY", "CARDINAL");
  if (!o || o->empty()) return 1;
  // Xlib hands 32-bit items over in longs, so only the low 32 bits count. 0xffffffff gives 1 and
  // 0x7fffffff about 0.5.
  return static_cast<double>((*o)[0] & 0xffffffffUL) / 0xffffffffUL;
}

bool VentanasEwmh::enEscritorioActual(VentanaX v) const {
  auto d = lista(v, "_NET_WM_DESKTOP", "CARDINAL");
  // 0xffffffff is EWMH's value for a window on all desktops. A window that names no desktop also
  // counts as showing, as does any window when the current desktop is not published.
  if (!d || d->empty() || ((*d)[0] & 0xffffffffUL) == 0xffffffffUL) return true;
  auto actual = lista(raiz_, "_NET_CURRENT_DESKTOP", "CARDINAL");
  return !actual || actual->empty() || (*actual)[0] == (*d)[0];
}

std::optional<std::vector<long>> VentanasEwmh::cardinales(VentanaX v, const char* nombre) const {
  if (conexion_.perdida()) return std::nullopt;
  auto p = leerCardinales(dpy_, v, nombre);
  if (!p) return std::nullopt;
  return std::vector<long>(p->begin(), p->end());
}

bool VentanasEwmh::existe(VentanaX v) const {
  if (v == 0 || conexion_.perdida()) return false;
  XWindowAttributes atributos;
  TrampaErroresX trampa(dpy_);
  // This call waits for the server's reply, so a bad window id has already raised its error when
  // the trap is closed.
  Status s = XGetWindowAttributes(dpy_, v, &atributos);
  return !trampa.terminar() && s != 0;
}

bool VentanasEwmh::mensajeRaiz(VentanaX v, unsigned long tipo, long l0, long l1, long l2, long l3,
                               long l4) {
  // The event goes to the root and only carries `v` as data, so the server would raise no error
  // for a dead window. Without this check the request would seem to succeed.
  if (!existe(v)) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = v;
  e.xclient.message_type = tipo;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  TrampaErroresX trampa(dpy_);
  // The window manager is the client that selects SubstructureRedirect on the root; this mask pair
  // is how EWMH and ICCCM requests reach it.
  XSendEvent(dpy_, raiz_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy_);
  return !trampa.terminar();
}

// One message can change two states together, as the two maximised directions need; `b` is 0 when
// there is only one.
bool VentanasEwmh::cambiarEstado(VentanaX v, long accion, unsigned long a, unsigned long b) {
  return mensajeRaiz(v, (*a_)[kEstado], accion, static_cast<long>(a), static_cast<long>(b),
                     kFuenteHerramienta, 0);
}

bool VentanasEwmh::moverRedimensionar(VentanaX v, std::optional<Punto> posicion,
                                      std::optional<Tamano> tamano) {
  auto e = estado(v);
  if (!e) return false;
  bool maximizada = e->maximizadaVertical || e->maximizadaHorizontal;
  // The results are not checked here: the loop below reads the state itself, and notices a window
  // that has gone.
  if (e->pantallaCompleta) cambiarEstado(v, kQuitar, (*a_)[kCompleta], 0);
  if (maximizada) cambiarEstado(v, kQuitar, (*a_)[kMaxVertical], (*a_)[kMaxHorizontal]);
  if (e->pantallaCompleta || maximizada) {
    // The frame's decorations come back with the state: the size below needs them, so the
    // window manager is given a moment to leave it.
    auto limite = std::chrono::steady_clock::now() + kEsperaEstado;
    for (;;) {
      auto ahora = estado(v);
      if (!ahora) return false;
      if (!ahora->pantallaCompleta && !ahora->maximizadaVertical && !ahora->maximizadaHorizontal) {
        break;
      }
      // A window manager that ignores the request does not block the move: after the deadline it
      // is sent anyway. Until then the calling thread is held, polling every 2 ms.
      if (std::chrono::steady_clock::now() >= limite) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // North-west gravity: x and y place the frame's top-left corner; width and height are the
  // client's, so the decorations come off the frame's size.
  long banderas = NorthWestGravity | (kFuenteHerramienta << 12);
  long x = 0, y = 0, ancho = 0, alto = 0;
  if (posicion) {
    // Bits 8 to 11 say which of x, y, width and height are valid; fields without their bit stay 0
    // and are to be ignored. Position and size together give 0x2f01: gravity 1, the four bits, and
    // source 2 at bit 12.
    banderas |= (1 << 8) | (1 << 9);
    x = std::lround(posicion->x);
    y = std::lround(posicion->y);
  }
  if (tamano) {
    // Read after the wait, since a full-screen window usually has no decorations to report.
    auto b = cardinales(v, "_NET_FRAME_EXTENTS");
    long horizontal = 0, vertical = 0;
    if (b && b->size() >= 4) {
      horizontal = static_cast<long>((*b)[0] + (*b)[1]);
      vertical = static_cast<long>((*b)[2] + (*b)[3]);
    }
    banderas |= (1 << 10) | (1 << 11);
    // A frame 810 wide with 5 on each side asks for a client of 800. The floor of 1 keeps a frame
    // smaller than its decorations from asking for a zero or negative size, which X does not
    // allow.
    ancho = std::max(1L, std::lround(tamano->ancho) - horizontal);
    alto = std::max(1L, std::lround(tamano->alto) - vertical);
  }
  return mensajeRaiz(v, (*a_)[kMoverRedimensionar], banderas, x, y, ancho, alto);
}

bool VentanasEwmh::iconificar(VentanaX v) {
  return mensajeRaiz(v, (*a_)[kCambiarEstado], IconicState, 0, 0, 0, 0);
}

bool VentanasEwmh::activar(VentanaX v) {
  // The pager source goes first, then the timestamp; the 0 after it says that the requester has no
  // active window of its own.
  return mensajeRaiz(v, (*a_)[kActiva], kFuenteHerramienta, CurrentTime, 0, 0, 0);
}

bool VentanasEwmh::fijarPantallaCompleta(VentanaX v, bool si) {
  return cambiarEstado(v, si ? kAgregar : kQuitar, (*a_)[kCompleta], 0);
}

}  // namespace tramola::linux_
