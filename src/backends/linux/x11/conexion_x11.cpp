#include "backends/linux/x11/conexion_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tramola::linux_ {

struct ConexionX11::Estado {
  Estado(Display* d, RegistroSistema& r) : dpy(d), nombre(DisplayString(d)), registro(r) {}

  struct Entrada {
    int extension;  // -1: a core or extension event by its number; else a generic event's opcode
    int tipo;
    Manejador manejador;
    bool activa = true;
  };
  struct AlPerder {
    std::function<void()> f;
    bool activa = true;
  };

  void atender();
  void despachar(XEvent& evento);
  void pedirAtencion();
  void tratarPerdida();
  Suscripcion agregar(int extension, int tipo, Manejador m);

  Display* dpy;
  std::string nombre;
  RegistroSistema& registro;
  std::weak_ptr<Estado> yo;
  int xkbPrimerEvento = -1;
  std::vector<std::shared_ptr<Entrada>> entradas;
  std::vector<std::shared_ptr<AlPerder>> alPerder;
  ColaPrincipal* cola = nullptr;  // the queue serving the connection, once served
  Suscripcion vigia;              // the watch on the connection's descriptor
  std::atomic<bool> perdida{false};
  bool perdidaTratada = false;
  bool avisarPerdida = true;
  bool atencionPedida = false;  // a task to serve the queued events is on its way
  bool atendiendo = false;
  // XInput 2 selections on the root window: how many subscribers want each event of each device.
  std::map<int, std::map<int, int>> seleccionesXI;
  int xi = 0;  // 1: the server has XInput 2.2; -1: it has not; 0: not asked yet
  void aplicarXI();
};

struct TrampaErroresX::Registro {
  Display* pantalla;
  unsigned long primerSerial;
  std::optional<ErrorX> error;
};

namespace {

// Xlib's error handlers are process-wide, so what they serve is too: the open traps and the
// connections of every thread, behind one lock.
struct Manejadores {
  std::mutex m;
  std::vector<TrampaErroresX::Registro*> trampas;  // in the order they were set
  std::vector<ConexionX11::Estado*> conexiones;
  // Whoever had the handlers before us (Xlib's defaults, or a toolkit's), for displays that are
  // not Tramola's own.
  XErrorHandler anterior = nullptr;
  XIOErrorHandler anteriorIO = nullptr;
};

Manejadores& manejadores() {
  static Manejadores g;
  return g;
}

ConexionX11::Estado* conexionDe(Display* dpy) {
  auto& g = manejadores();
  for (auto* c : g.conexiones) {
    if (c->dpy == dpy) return c;
  }
  return nullptr;
}

ErrorX describir(Display* dpy, const XErrorEvent& e) {
  ErrorX r{.codigo = e.error_code,
           .pedidoMayor = e.request_code,
           .pedidoMenor = e.minor_code,
           .recurso = e.resourceid,
           .serial = e.serial,
           .texto = {}};
  char texto[160] = {};
  XGetErrorText(dpy, e.error_code, texto, sizeof texto);
  char pedido[80] = {};
  // Core requests have their names in Xlib's error database; an extension's do not.
  if (e.request_code < 128) {
    XGetErrorDatabaseText(dpy, "XRequest", std::to_string(e.request_code).c_str(), "", pedido,
                          sizeof pedido);
  }
  r.texto = texto;
  r.texto += " en ";
  r.texto +=
      *pedido ? std::string(pedido)
              : "el pedido " + std::to_string(e.request_code) + "." + std::to_string(e.minor_code);
  if (e.resourceid != 0) {
    char recurso[32];
    std::snprintf(recurso, sizeof recurso, " (recurso 0x%lx)", e.resourceid);
    r.texto += recurso;
  }
  return r;
}

// Runs inside Xlib, on the thread whose request failed.
int alErrorX(Display* dpy, XErrorEvent* e) {
  ErrorX error = describir(dpy, *e);
  auto& g = manejadores();
  ConexionX11::Estado* conexion;
  XErrorHandler anterior;
  {
    std::lock_guard l(g.m);
    for (auto it = g.trampas.rbegin(); it != g.trampas.rend(); ++it) {
      auto* t = *it;
      if (t->pantalla == dpy && e->serial >= t->primerSerial) {
        if (!t->error) t->error = std::move(error);
        return 0;
      }
    }
    conexion = conexionDe(dpy);
    anterior = g.anterior;
  }
  if (conexion) {
    conexion->registro.escribir("Tramola: el servidor X rechazó un pedido: " + error.texto);
  } else if (anterior) {
    return anterior(dpy, e);
  }
  return 0;
}

// Xlib calls the display's exit handler once this returns; for Tramola's connections that
// handler marks the loss instead of ending the process.
int alPerderX(Display* dpy) {
  auto& g = manejadores();
  XIOErrorHandler anterior;
  {
    std::lock_guard l(g.m);
    if (conexionDe(dpy)) return 0;
    anterior = g.anteriorIO;
  }
  return anterior ? anterior(dpy) : 0;
}

void alSalirX(Display*, void* datos) {
  auto* e = static_cast<ConexionX11::Estado*>(datos);
  e->perdida = true;
  e->pedirAtencion();
}

// Xlib calls this after every request. Waiting for a reply reads whatever events came before
// it into Xlib's queue, where the descriptor no longer shows them: serve them from the loop.
int despuesDePedido(Display* dpy) {
  ConexionX11::Estado* c;
  {
    auto& g = manejadores();
    std::lock_guard l(g.m);
    c = conexionDe(dpy);
  }
  if (c && !c->atendiendo && QLength(dpy) > 0) c->pedirAtencion();
  return 0;
}

// A toolkit that opens its own X connection later (Qt does) puts its handlers in place of ours;
// they are put back before every trap and every reading, and the toolkit's keep serving its
// own displays.
void instalarManejadores() {
  XErrorHandler previo = XSetErrorHandler(alErrorX);
  XIOErrorHandler previoIO = XSetIOErrorHandler(alPerderX);
  auto& g = manejadores();
  std::lock_guard l(g.m);
  if (previo != alErrorX) g.anterior = previo;
  if (previoIO != alPerderX) g.anteriorIO = previoIO;
}

bool perdidaDe(Display* dpy) {
  auto& g = manejadores();
  std::lock_guard l(g.m);
  auto* c = conexionDe(dpy);
  return c && c->perdida;
}

}  // namespace

std::unique_ptr<ConexionX11> ConexionX11::abrir(const std::optional<std::string>& pantalla,
                                                RegistroSistema& registro, std::string& error) {
  // Before the first connection of the process, since other threads may open their own.
  static std::once_flag hilos;
  std::call_once(hilos, [] { XInitThreads(); });
  instalarManejadores();
  Display* dpy = XOpenDisplay(pantalla ? pantalla->c_str() : nullptr);
  if (!dpy) {
    error = "no se pudo abrir la pantalla " +
            (pantalla ? *pantalla : std::string(XDisplayName(nullptr)));
    return nullptr;
  }
  auto e = std::make_shared<Estado>(dpy, registro);
  e->yo = e;
  {
    auto& g = manejadores();
    std::lock_guard l(g.m);
    g.conexiones.push_back(e.get());
  }
  XSetIOErrorExitHandler(dpy, alSalirX, e.get());
  XSetAfterFunction(dpy, despuesDePedido);
  int opcode, evento, errorBase, mayor = XkbMajorVersion, menor = XkbMinorVersion;
  if (XkbQueryExtension(dpy, &opcode, &evento, &errorBase, &mayor, &menor)) {
    e->xkbPrimerEvento = evento;
    // Without these Xlib never learns that the keymap changed, and every keysym lookup of the
    // process would read the keymap of start-up.
    const unsigned long mapas = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(dpy, XkbUseCoreKbd, mapas, mapas);
  }
  return std::unique_ptr<ConexionX11>(new ConexionX11(std::move(e)));
}

ConexionX11::~ConexionX11() {
  estado_->vigia.quitar();
  estado_->cola = nullptr;
  // Still registered while it closes, so that a lost server does not end the process here.
  XCloseDisplay(estado_->dpy);
  auto& g = manejadores();
  std::lock_guard l(g.m);
  std::erase(g.conexiones, estado_.get());
}

Display* ConexionX11::pantalla() const {
  return estado_->dpy;
}

const std::string& ConexionX11::nombre() const {
  return estado_->nombre;
}

bool ConexionX11::perdida() const {
  return estado_->perdida;
}

void ConexionX11::callarPerdida() {
  estado_->avisarPerdida = false;
}

std::optional<ExtensionX> ConexionX11::extension(const char* nombre) const {
  ExtensionX x;
  if (!XQueryExtension(estado_->dpy, nombre, &x.opcode, &x.primerEvento, &x.primerError)) {
    return std::nullopt;
  }
  return x;
}

Suscripcion ConexionX11::Estado::agregar(int extension, int tipo, Manejador m) {
  auto entrada = std::make_shared<Entrada>(Entrada{extension, tipo, std::move(m)});
  entradas.push_back(entrada);
  return Suscripcion([debil = yo, entrada] {
    entrada->activa = false;  // not even for the event being handed out now
    if (auto e = debil.lock()) std::erase(e->entradas, entrada);
  });
}

Suscripcion ConexionX11::alEvento(int tipo, Manejador manejador) {
  return estado_->agregar(-1, tipo, std::move(manejador));
}

Suscripcion ConexionX11::alEventoGenerico(int opcodeExtension, int tipo, Manejador manejador) {
  return estado_->agregar(opcodeExtension, tipo, std::move(manejador));
}

void ConexionX11::Estado::aplicarXI() {
  if (perdida) return;
  std::vector<std::vector<unsigned char>> bits;
  std::vector<XIEventMask> mascaras;
  bits.reserve(seleccionesXI.size());
  for (auto it = seleccionesXI.begin(); it != seleccionesXI.end();) {
    auto& b = bits.emplace_back(XIMaskLen(XI_LASTEVENT), 0);
    bool alguno = false;
    for (const auto& [tipo, n] : it->second) {
      if (n > 0) {
        XISetMask(b.data(), tipo);
        alguno = true;
      }
    }
    // An empty mask clears the device's selection; it is sent once, then forgotten.
    mascaras.push_back({it->first, static_cast<int>(b.size()), b.data()});
    it = alguno ? std::next(it) : seleccionesXI.erase(it);
  }
  if (mascaras.empty()) return;
  XISelectEvents(dpy, DefaultRootWindow(dpy), mascaras.data(), static_cast<int>(mascaras.size()));
  XFlush(dpy);
}

Suscripcion ConexionX11::seleccionarXI(int dispositivo, const std::vector<int>& tipos) {
  auto& e = *estado_;
  if (e.xi == 0) {
    int opcode, evento, error, mayor = 2, menor = 2;
    e.xi = XQueryExtension(e.dpy, "XInputExtension", &opcode, &evento, &error) &&
                   XIQueryVersion(e.dpy, &mayor, &menor) == Success
               ? 1
               : -1;
  }
  if (e.xi < 0) return {};
  for (int t : tipos) ++e.seleccionesXI[dispositivo][t];
  e.aplicarXI();
  return Suscripcion([debil = std::weak_ptr<Estado>(estado_), dispositivo, tipos] {
    auto x = debil.lock();
    if (!x) return;
    for (int t : tipos) --x->seleccionesXI[dispositivo][t];
    x->aplicarXI();
  });
}

Suscripcion ConexionX11::alPerderse(std::function<void()> alPerder) {
  auto a = std::make_shared<Estado::AlPerder>(Estado::AlPerder{std::move(alPerder)});
  estado_->alPerder.push_back(a);
  return Suscripcion([debil = std::weak_ptr<Estado>(estado_), a] {
    a->activa = false;
    if (auto e = debil.lock()) std::erase(e->alPerder, a);
  });
}

Suscripcion ConexionX11::servirEn(ColaPrincipal& cola, const Vigilar& vigilar) {
  auto& e = *estado_;
  e.cola = &cola;
  std::weak_ptr<Estado> debil = estado_;
  e.vigia = vigilar(ConnectionNumber(e.dpy), [debil] {
    if (auto x = debil.lock()) x->atender();
  });
  // Also at once: a toolkit started before the loop runs (Qt is) has put its error handlers in
  // place of ours by the first pass.
  e.pedirAtencion();
  return Suscripcion([debil] {
    if (auto x = debil.lock()) {
      x->vigia.quitar();
      x->cola = nullptr;
    }
  });
}

bool ConexionX11::servida() const {
  return estado_->cola != nullptr;
}

void ConexionX11::atender() {
  estado_->atender();
}

void ConexionX11::Estado::pedirAtencion() {
  if (!cola || atencionPedida) return;
  atencionPedida = true;
  cola->publicar([debil = yo] {
    if (auto e = debil.lock()) e->atender();
  });
}

void ConexionX11::Estado::atender() {
  atencionPedida = false;
  instalarManejadores();
  if (!perdida) {
    atendiendo = true;
    // What has arrived now, no more: a server that floods events does not hold the loop.
    // XPending is also where a closed connection shows.
    for (int n = XPending(dpy); n > 0 && !perdida && QLength(dpy) > 0; --n) {
      XEvent evento;
      XNextEvent(dpy, &evento);
      despachar(evento);
    }
    atendiendo = false;
  }
  if (perdida) {
    tratarPerdida();
  } else if (QLength(dpy) > 0) {
    pedirAtencion();
  }
}

void ConexionX11::Estado::despachar(XEvent& evento) {
  if (evento.type == MappingNotify) {
    XRefreshKeyboardMapping(&evento.xmapping);
  } else if (evento.type == xkbPrimerEvento) {
    auto& xkb = reinterpret_cast<XkbEvent&>(evento);
    if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
  }
  const bool generico = evento.type == GenericEvent;
  std::vector<std::shared_ptr<Entrada>> destino;
  for (const auto& en : entradas) {
    if (generico ? en->extension == evento.xcookie.extension && en->tipo == evento.xcookie.evtype
                 : en->extension < 0 && en->tipo == evento.type) {
      destino.push_back(en);
    }
  }
  if (destino.empty()) return;
  if (generico && !XGetEventData(dpy, &evento.xcookie)) return;
  for (const auto& en : destino) {
    if (!en->activa) continue;  // dropped by a handler that ran before
    try {
      en->manejador(evento);
    } catch (const std::exception& x) {
      registro.escribir(std::string("Tramola: falló el manejo de un evento de X: ") + x.what());
    } catch (...) {
      registro.escribir("Tramola: falló el manejo de un evento de X");
    }
  }
  if (generico) XFreeEventData(dpy, &evento.xcookie);
}

void ConexionX11::Estado::tratarPerdida() {
  vigia.quitar();  // a closed descriptor stays readable
  if (perdidaTratada) return;
  perdidaTratada = true;
  if (avisarPerdida)
    registro.escribir("Tramola: se perdió la conexión con la pantalla X11 " + nombre);
  auto avisar = alPerder;
  for (const auto& a : avisar) {
    if (a->activa) a->f();
  }
}

TrampaErroresX::TrampaErroresX(Display* pantalla)
    : registro_(std::make_unique<Registro>(Registro{pantalla, NextRequest(pantalla), {}})) {
  instalarManejadores();
  auto& g = manejadores();
  std::lock_guard l(g.m);
  g.trampas.push_back(registro_.get());
}

TrampaErroresX::~TrampaErroresX() {
  terminar();
}

std::optional<ErrorX> TrampaErroresX::terminar() {
  if (!registro_) return error_;
  Display* dpy = registro_->pantalla;
  XSync(dpy, False);
  despuesDePedido(dpy);  // XSync is the one request after which Xlib does not call it
  {
    auto& g = manejadores();
    std::lock_guard l(g.m);
    std::erase(g.trampas, registro_.get());
    error_ = std::move(registro_->error);
  }
  registro_.reset();
  if (!error_ && perdidaDe(dpy)) {
    error_ = ErrorX{.texto = "se perdió la conexión con el servidor X"};
  }
  return error_;
}

}  // namespace tramola::linux_
