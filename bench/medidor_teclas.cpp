/*
 * Sends key combinations to an X display with XTest and times, on one monotonic clock, what they
 * cause. A measurer is built by abrir and given the focus by enfocar; probar then resets espera_,
 * sends the keys and runs servir until the expected result or the deadline. Each pass of servir
 * feeds servirEvento, leerFifo and the recording callback alGrabar, all on the calling thread, so
 * no state needs a lock. The first two write into espera_.r, and only while esperando_ is set;
 * alGrabar appends to pedidos_, which esperarCaptura searches and tomarPedidos empties.
 */
#include "medidor_teclas.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tramola::banco {

std::int64_t ahoraNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before the multiplication, so the product is computed in 64 bits whatever the width of
  // time_t.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

namespace {

// Where the window starts: on neither half, so that the first placement is seen.
constexpr int kX = 200, kY = 100, kAncho = 200, kAlto = 150;

double segundos(std::int64_t ns) {
  return static_cast<double>(ns) / 1e9;
}

// First window id held in a property, or 0 when the property is absent, empty or not of type
// WINDOW: on a type mismatch Xlib still reports Success but hands back no items.
Window propiedadVentana(Display* d, Window w, const char* nombre) {
  Atom tipo;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  Window r = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, nombre, False), 0, 1, False, XA_WINDOW, &tipo,
                         &formato, &n, &resto, &datos) == Success &&
      datos && n == 1) {
    // Xlib delivers format-32 items as C longs, 8 bytes each on a 64-bit system, so the data is
    // read as unsigned long and not as a 32-bit integer.
    r = static_cast<Window>(*reinterpret_cast<unsigned long*>(datos));
  }
  if (datos) XFree(datos);
  return r;
}

// The server answers with type None for a property that does not exist. The variable starts as
// None too, so a failed call also reads as absent.
bool tienePropiedad(Display* d, Window w, const char* nombre) {
  Atom tipo = None;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  XGetWindowProperty(d, w, XInternAtom(d, nombre, False), 0, 4, False, AnyPropertyType, &tipo,
                     &formato, &n, &resto, &datos);
  if (datos) XFree(datos);
  return tipo != None;
}

}  // namespace

std::unique_ptr<MedidorTeclas> MedidorTeclas::abrir(const std::string& pantalla,
                                                    const std::string& fifo, std::string& error) {
  std::unique_ptr<MedidorTeclas> m(new MedidorTeclas);
  // The recording takes two connections because one with an enabled context is given over to its
  // data; the context is created, synced and disabled from the other. On any early return below,
  // the destructor closes what was already opened.
  for (Display** d : {&m->cliente_, &m->teclado_, &m->control_, &m->datos_}) {
    *d = XOpenDisplay(pantalla.c_str());
    if (!*d) {
      error = "no se pudo abrir la pantalla " + pantalla;
      return nullptr;
    }
  }
  int evento, err, mayor, menor;
  if (!XTestQueryExtension(m->teclado_, &evento, &err, &mayor, &menor)) {
    error = "el servidor X no tiene XTest";
    return nullptr;
  }
  // Extension event numbers are assigned by the server, so the base is kept for servirEvento to
  // recognise the selection event.
  if (!XFixesQueryExtension(m->cliente_, &m->eventoFixes_, &err)) {
    error = "el servidor X no tiene XFixes";
    return nullptr;
  }
  if (!XRecordQueryVersion(m->control_, &mayor, &menor)) {
    error = "el servidor X no tiene RECORD";
    return nullptr;
  }

  Display* d = m->cliente_;
  m->ventana_ = XCreateSimpleWindow(d, DefaultRootWindow(d), kX, kY, kAncho, kAlto, 0, 0, 0xffffff);
  XSizeHints h{};
  // Marks position and size as chosen by the user, which window managers generally respect more
  // than a program's own wish.
  h.flags = USPosition | USSize;
  h.x = kX;
  h.y = kY;
  h.width = kAncho;
  h.height = kAlto;
  XSetWMNormalHints(d, m->ventana_, &h);
  XWMHints wm{};
  wm.flags = InputHint;
  wm.input = True;
  XSetWMHints(d, m->ventana_, &wm);
  XClassHint clase{const_cast<char*>("medidor"), const_cast<char*>("Medidor")};
  XSetClassHint(d, m->ventana_, &clase);
  XStoreName(d, m->ventana_, "medidor de teclas");
  // A long, not a pid_t: Xlib reads format-32 property data as an array of longs.
  long pid = ::getpid();
  XChangeProperty(d, m->ventana_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  XSelectInput(d, m->ventana_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  m->portapapeles_ = XInternAtom(d, "CLIPBOARD", False);
  XFixesSelectSelectionInput(d, m->ventana_, m->portapapeles_, XFixesSetSelectionOwnerNotifyMask);
  XMapWindow(d, m->ventana_);
  XSync(d, False);
  // Servings tell the probe from the measured key by key code, and the measured key is tested
  // first, so a combination sent with the probe needs a key other than x.
  m->sonda_ = m->codigo(XK_x);

  // Opened for writing as well, so the FIFO always has a writer: when a command closes its end,
  // reads do not hit end of file and poll does not keep waking for a hang-up.
  m->fifo_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (m->fifo_ < 0) {
    error = "no se pudo abrir " + fifo;
    return nullptr;
  }
  return m;
}

std::string MedidorTeclas::grabarPedidos() {
  // Every request of every client that connects from now on: the contenders and what they start.
  XRecordRange* rango = XRecordAllocRange();
  // Core requests have major opcodes up to 127 and extensions start at 128, so the two ranges
  // together cover both kinds. The other ranges stay zeroed by the allocation and record nothing.
  rango->core_requests.first = 1;
  rango->core_requests.last = 127;
  rango->ext_requests.ext_major.first = 128;
  rango->ext_requests.ext_major.last = 255;
  rango->ext_requests.ext_minor.first = 0;
  rango->ext_requests.ext_minor.last = 65535;
  XRecordClientSpec clientes = XRecordFutureClients;
  contexto_ = XRecordCreateContext(control_, 0, &clientes, 1, &rango, 1);
  XFree(rango);
  // The context is created on one connection and enabled on another; without this round trip the
  // server could read the enabling first and not know the context.
  XSync(control_, False);
  // Returns at once; alGrabar runs later, from XRecordProcessReplies. It gets this object's
  // address, so the object must stay where it is while recording.
  if (!contexto_ || !XRecordEnableContextAsync(datos_, contexto_, &MedidorTeclas::alGrabar,
                                               reinterpret_cast<XPointer>(this))) {
    return "no se pudo grabar los pedidos de los clientes (RECORD)";
  }
  return {};
}

void MedidorTeclas::recogerPedidos() {
  // The server hands what it recorded on when it next writes to any client: a round trip of
  // the bench's own makes it write now.
  XSync(control_, False);
  XRecordProcessReplies(datos_);
}

// Also runs on a half-built object from abrir, hence the check on each resource. The context is
// released before the connections it uses are closed.
MedidorTeclas::~MedidorTeclas() {
  if (fifo_ >= 0) ::close(fifo_);
  if (contexto_ && control_) {
    XRecordDisableContext(control_, contexto_);
    XRecordFreeContext(control_, contexto_);
    XSync(control_, False);
  }
  for (Display* d : {datos_, control_, teclado_, cliente_}) {
    if (d) XCloseDisplay(d);
  }
}

void MedidorTeclas::alGrabar(XPointer yo, XRecordInterceptData* datos) {
  auto* m = reinterpret_cast<MedidorTeclas*>(yo);
  // The library also calls back for things that are not requests, such as the start of the
  // recording; those are dropped. The first byte of a request is its major opcode, 33 for a key
  // grab. The data is freed in either case.
  if (datos->category == XRecordFromClient && datos->data_len > 0) {
    m->pedidos_.push_back({ahoraNs(), datos->id_base, datos->data[0]});
  }
  XRecordFreeData(datos);
}

KeyCode MedidorTeclas::codigo(KeySym s) {
  return XKeysymToKeycode(teclado_, s);
}

// Two waits in turn: up to 100 rounds of 0.1 s for the window manager to frame the window, then up
// to 100 of 0.05 s for the focus. Events are served meanwhile.
std::string MedidorTeclas::enfocar() {
  Display* d = cliente_;
  const Window raiz = DefaultRootWindow(d);
  // Openbox can sleep through a map that came while it started, until some event wakes it: a
  // root property is touched while it has not framed the window.
  Atom toque = XInternAtom(d, "_MEDIDOR_TOQUE", False);
  bool enMarco = false;
  for (long i = 0; i < 100 && !enMarco; ++i) {
    enMarco = tienePropiedad(d, ventana_, "_NET_FRAME_EXTENTS");
    if (enMarco) break;
    XChangeProperty(d, raiz, toque, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&i), 1);
    XFlush(d);
    atender(0.1);
  }
  if (!enMarco) return "el gestor de ventanas no tomó la ventana del medidor";
  for (int i = 0; i < 100; ++i) {
    Window foco;
    int revertir;
    XGetInputFocus(d, &foco, &revertir);
    // Both are required: the server's focus decides where keys go, and the active window is the
    // one the window manager believes it is working on.
    if (foco == ventana_ && propiedadVentana(d, raiz, "_NET_ACTIVE_WINDOW") == ventana_) return {};
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = ventana_;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // as a pager would: the window manager obeys at once
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, raiz, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(d, ventana_);
    XFlush(d);
    atender(0.05);
  }
  return "la ventana del medidor no recibe el foco";
}

void MedidorTeclas::soltarTeclas() {
  char abajo[32];
  XQueryKeymap(teclado_, abajo);
  bool alguna = false;
  for (int k = 8; k < 256; ++k) {
    // The map has one bit per key code: code 38 is bit 6 of byte 4. Codes below 8 are not used by
    // X.
    if (abajo[k / 8] & (1 << (k % 8))) {
      XTestFakeKeyEvent(teclado_, static_cast<unsigned>(k), False, CurrentTime);
      alguna = true;
    }
  }
  // Waits until the server has handled the releases, so the next press starts with the keys up.
  if (alguna) XSync(teclado_, False);
}

Intento MedidorTeclas::probar(const Combinacion& c, Efecto efecto, bool conSonda, double plazo) {
  soltarTeclas();
  // What came before this press is not this press's.
  servir(ahoraNs());
  leerFifo();
  std::vector<KeyCode> mods;
  for (KeySym s : c.modificadores) mods.push_back(codigo(s));
  // A fresh Espera clears the last press's results, and esperando_ goes up only after it is filled
  // in. Until then, events served are discarded.
  espera_ = Espera{};
  espera_.tecla = codigo(c.tecla);
  espera_.efecto = efecto;
  espera_.conSonda = conSonda;
  esperando_ = true;

  // Taken before the modifiers are sent, so the times include their sending.
  espera_.t0 = ahoraNs();
  for (KeyCode m : mods) XTestFakeKeyEvent(teclado_, m, True, CurrentTime);
  XTestFakeKeyEvent(teclado_, espera_.tecla, True, CurrentTime);
  XTestFakeKeyEvent(teclado_, espera_.tecla, False, CurrentTime);
  // The probe goes out while the modifiers are still held, which is why servirEvento knows it by
  // key code and not by the character it gives.
  if (conSonda) {
    XTestFakeKeyEvent(teclado_, sonda_, True, CurrentTime);
    XTestFakeKeyEvent(teclado_, sonda_, False, CurrentTime);
  }
  XFlush(teclado_);

  const std::int64_t hasta = espera_.t0 + static_cast<std::int64_t>(plazo * 1e9);
  // Example: a window move is expected, but the key itself and then the probe reach the window.
  // The wait ends there with no effect recorded, instead of lasting the whole deadline. Without a
  // probe that shortcut is not available, and only the effect or the deadline ends it.
  auto listo = [&] {
    const Intento& r = espera_.r;
    // The key passed on comes before the probe or not at all; a key that should have been taken
    // and came to the window was passed on, and does nothing else.
    const bool efectoVisto = efecto == Efecto::ninguno || r.efecto ||
                             ((efecto == Efecto::laMisma || r.teclaLlego) && r.sonda);
    return (!conSonda || r.sonda) && efectoVisto;
  };
  while (!listo() && ahoraNs() < hasta) servir(hasta);
  esperando_ = false;
  // The modifiers held as long as a person holds them: until what the press does was seen.
  for (auto m = mods.rbegin(); m != mods.rend(); ++m) {
    XTestFakeKeyEvent(teclado_, *m, False, CurrentTime);
  }
  XFlush(teclado_);
  return espera_.r;
}

void MedidorTeclas::atender(double s) {
  const std::int64_t hasta = ahoraNs() + static_cast<std::int64_t>(s * 1e9);
  // At least one pass is made, even for zero seconds.
  do servir(hasta);
  while (ahoraNs() < hasta);
}

void MedidorTeclas::servir(std::int64_t hastaNs) {
  auto vaciar = [&] {
    bool alguno = false;
    // XPending also flushes this connection's buffered requests, so each pass sends what was left
    // unsent.
    while (XPending(cliente_)) {
      XEvent e;
      XNextEvent(cliente_, &e);
      servirEvento(e, ahoraNs());
      alguno = true;
    }
    return alguno;
  };
  // Events already in Xlib's queue no longer make the socket readable, so they are served before
  // polling or the wait could sleep on them. The FIFO and the recording are left for the next
  // pass.
  if (vaciar()) return;
  pollfd p[3] = {{ConnectionNumber(cliente_), POLLIN, 0},
                 {fifo_, POLLIN, 0},
                 {ConnectionNumber(datos_), POLLIN, 0}};
  // Clamped because ppoll rejects a negative time; a deadline already past becomes a look without
  // waiting. Nanoseconds matter here: esperarCaptura asks for waits of 0.2 ms, below poll's
  // resolution.
  const std::int64_t falta = std::max<std::int64_t>(0, hastaNs - ahoraNs());
  const timespec espera{static_cast<time_t>(falta / 1000000000),
                        static_cast<long>(falta % 1000000000)};
  ::ppoll(p, 3, &espera, nullptr);
  vaciar();
  if (p[1].revents & POLLIN) leerFifo();
  if (p[2].revents & POLLIN) XRecordProcessReplies(datos_);
}

void MedidorTeclas::servirEvento(XEvent& e, std::int64_t ns) {
  Intento& r = espera_.r;
  const double dt = segundos(ns - espera_.t0);
  if (e.type == MappingNotify) {
    // XLookupString reads Xlib's cached key map. Without the refresh, a key remapped to give "@"
    // would still be read as its old symbol.
    XRefreshKeyboardMapping(&e.xmapping);
    return;
  }
  if (e.type == KeyPress && e.xkey.window == ventana_) {
    if (!esperando_) return;
    // Tested before the key codes because the "@" may come on any key, even the measured one; it
    // then counts as the effect and not as the key passed on.
    if (espera_.efecto == Efecto::arroba && !r.efecto) {
      char texto[8] = {};
      KeySym s = NoSymbol;
      if (XLookupString(&e.xkey, texto, sizeof texto - 1, &s, nullptr) == 1 && texto[0] == '@') {
        r.efecto = dt;
        return;
      }
    }
    if (e.xkey.keycode == espera_.tecla) {
      r.teclaLlego = true;
      // The key counts as passed on only if it came before the probe; after it, just its arrival
      // is noted.
      if (espera_.efecto == Efecto::laMisma && !r.efecto && !r.sonda) r.efecto = dt;
    } else if (espera_.conSonda && e.xkey.keycode == sonda_ && !r.sonda) {
      r.sonda = dt;
    }
    return;
  }
  if (e.type == ConfigureNotify && e.xconfigure.window == ventana_) {
    int x = e.xconfigure.x;
    if (!e.xconfigure.send_event) {
      // A real one says where it is in its frame; the screen is what counts.
      int y;
      Window hija;
      XTranslateCoordinates(cliente_, ventana_, DefaultRootWindow(cliente_), 0, 0, &x, &y, &hija);
    }
    // On a screen 1280 wide, left means an x below 320 and right an x above 620, so a left edge
    // slightly short of the middle still counts as the right half.
    const int ancho = DisplayWidth(cliente_, DefaultScreen(cliente_));
    const bool izquierda = x < ancho / 4;
    const bool derecha = x > ancho / 2 - 20;
    if (esperando_ && !r.efecto &&
        ((espera_.efecto == Efecto::ventanaIzquierda && izquierda) ||
         (espera_.efecto == Efecto::ventanaDerecha && derecha))) {
      r.efecto = dt;
    }
    return;
  }
  if (e.type == eventoFixes_ + XFixesSelectionNotify) {
    const auto& s = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
    // A selection left without an owner is not a copy, so it does not count.
    if (esperando_ && espera_.efecto == Efecto::portapapeles && !r.efecto &&
        s.selection == portapapeles_ && s.owner != None && s.owner != ventana_) {
      r.efecto = dt;
    }
  }
}

// Reads until the non-blocking FIFO has nothing more, then takes whole lines. From "123\n45" it
// uses 123 and keeps "45" in resto_ until the rest arrives.
void MedidorTeclas::leerFifo() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fifo_, buf, sizeof buf);
    if (n <= 0) break;
    resto_.append(buf, static_cast<std::size_t>(n));
  }
  for (auto fin = resto_.find('\n'); fin != std::string::npos; fin = resto_.find('\n')) {
    const std::int64_t ns = std::strtoll(resto_.substr(0, fin).c_str(), nullptr, 10);
    resto_.erase(0, fin + 1);
    Intento& r = espera_.r;
    // A line stamped before this press belongs to an earlier one. Text that is not a number parses
    // as 0 and is dropped by the same test.
    if (esperando_ && espera_.efecto == Efecto::arranque && !r.efecto && ns >= espera_.t0) {
      r.efecto = segundos(ns - espera_.t0);
    }
  }
}

std::vector<PedidoX> MedidorTeclas::tomarPedidos() {
  recogerPedidos();
  // What the server wrote on the data connection just before the answer to the round trip.
  atender(0.005);
  std::vector<PedidoX> r;
  // Leaves pedidos_ empty, so a grab taken here can no longer be found by esperarCaptura.
  r.swap(pedidos_);
  return r;
}

std::optional<std::int64_t> MedidorTeclas::esperarCaptura(std::int64_t desdeNs, double s) {
  const std::int64_t hasta = ahoraNs() + static_cast<std::int64_t>(s * 1e9);
  for (;;) {
    // A grab is seen within one of these rounds of its request.
    recogerPedidos();
    // Searched from the oldest and without removing anything, so tomarPedidos still returns these
    // requests. The search comes before the deadline test, so a wait of zero seconds still looks
    // once.
    for (const auto& p : pedidos_) {
      if (p.mayor == X_GrabKey && p.ns >= desdeNs) return p.ns;
    }
    if (ahoraNs() >= hasta) return std::nullopt;
    servir(std::min(hasta, ahoraNs() + 200000));
  }
}

}  // namespace tramola::banco
