/*
 * Turns X input into the platform's events for a listening callback. Modifier changes come as XKB
 * state notifications through alEstado; other presses come as XInput 2 raw events through alTecla
 * and alBoton. The first path steers the second: alEstado stores the modifiers held and has
 * escucharTodo select the raw presses while Super is among them. Each path marks input that
 * Tramola itself sent, and a disabled tap keeps its state current while telling nothing.
 */
#include "backends/linux/x11/escucha_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "platform/teclado.h"

namespace tramola::linux_ {

namespace {

// Left and right keys give the same bit, and 0 means the key is no modifier. alEstado keeps only
// keys with a bit and alTecla drops them, so one press is not told twice.
Modificadores modificadorDeTecla(std::int32_t tecla) {
  switch (tecla) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
      return kMayus;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
      return kCtrl;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
      return kAlt;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
      return kSuper;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<EscuchaX11> EscuchaX11::crear(ConexionX11& conexion, TraduccionX11& traduccion,
                                              DiarioPropio& diario, const std::string& nodoPropio,
                                              CallbackTap callback, std::string& error) {
  Display* dpy = conexion.pantalla();
  auto xi = conexion.extension("XInputExtension");
  auto xkb = conexion.extension("XKEYBOARD");
  int mayor = 2, menor = 2;
  if (!xi || XIQueryVersion(dpy, &mayor, &menor) != Success) {
    error = "el servidor X de " + conexion.nombre() + " no tiene XInput 2.2";
    return nullptr;
  }
  if (!xkb) {
    error = "el servidor X de " + conexion.nombre() + " no tiene XKB";
    return nullptr;
  }
  std::unique_ptr<EscuchaX11> e(
      new EscuchaX11(conexion, traduccion, diario, nodoPropio, std::move(callback)));
  e->xtest_ = dispositivosXTest(dpy);
  // The handlers hold this bare pointer. It stays good because their handles live in
  // suscripciones_, the member declared last: it is destroyed first, so the handlers are gone
  // before the state they touch.
  EscuchaX11* s = e.get();
  auto crudo = [](const XEvent& ev) { return static_cast<const XIRawEvent*>(ev.xcookie.data); };
  e->suscripciones_.push_back(conexion.alEvento(xkb->primerEvento, [s](const XEvent& ev) {
    const auto& x = reinterpret_cast<const XkbEvent&>(ev);
    if (x.any.xkb_type != XkbStateNotify) return;
    const auto& st = x.state;
    // event_type is 0 when a request, and not a key, changed the state.
    if (st.event_type != KeyPress && st.event_type != KeyRelease) return;
    s->alEstado(st.keycode, st.event_type == KeyPress, st.mods, st.time);
  }));
  // Registering the handler asks the server for nothing; escucharTodo selects the raw presses when
  // they are needed.
  e->suscripciones_.push_back(conexion.alEventoGenerico(xi->opcode, XI_RawKeyPress, [=](auto& ev) {
    s->alTecla(static_cast<unsigned>(crudo(ev)->detail), crudo(ev)->sourceid, crudo(ev)->time);
  }));
  e->suscripciones_.push_back(
      conexion.alEventoGenerico(xi->opcode, XI_RawButtonPress, [=](auto& ev) {
        s->alBoton(static_cast<unsigned>(crudo(ev)->detail), crudo(ev)->sourceid, crudo(ev)->time);
      }));
  // A device that comes or goes may take an id whose answer was kept.
  e->suscripciones_.push_back(conexion.alEventoGenerico(xi->opcode, XI_HierarchyChanged,
                                                        [=](auto&) { s->propios_.olvidar(); }));
  e->suscripciones_.push_back(conexion.seleccionarXI(XIAllDevices, {XI_HierarchyChanged}));
  XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask,
                        XkbModifierStateMask);
  XFlush(dpy);
  return e;
}

EscuchaX11::~EscuchaX11() {
  todo_.quitar();
  // After a lost connection there is no server left to tell. Otherwise the same detail bit is
  // named with a value of 0, which turns off the notifications that crear asked for.
  if (!conexion_.perdida()) {
    XkbSelectEventDetails(conexion_.pantalla(), XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask,
                          0);
    XFlush(conexion_.pantalla());
  }
}

// An origin known as Tramola's settles it without touching the diary. Otherwise reconocer uses up
// the matching note, so this is to be called once per event: a second call could answer false.
bool EscuchaX11::propio(int tipoX, unsigned detalle, int origen) {
  if (propios_.esPropio(origen)) return true;
  const bool xtest = std::find(xtest_.begin(), xtest_.end(), origen) != xtest_.end();
  return diario_.reconocer(tipoX, detalle, xtest);
}

void EscuchaX11::escucharTodo(bool si) {
  // Asking for what is already in force ends here, so a Shift change while Super stays down does
  // not repeat the selection and the round trip below.
  if (si == static_cast<bool>(todo_)) return;
  if (!si) {
    todo_.quitar();
    return;
  }
  todo_ = conexion_.seleccionarXI(XIAllMasterDevices, {XI_RawKeyPress, XI_RawButtonPress});
  // Once the server has the selection, whatever is pressed comes. A release of Super already
  // waiting then was too fast to know what came between.
  Display* dpy = conexion_.pantalla();
  // False keeps the events already queued, which the search below has to look through.
  XSync(dpy, False);
  struct Busqueda {
    int xkb;
    bool hallada = false;
  } b{conexion_.extension("XKEYBOARD")->primerEvento};
  XEvent ev;
  // The predicate sees every waiting event and takes none.
  XCheckIfEvent(
      dpy, &ev,
      [](Display*, XEvent* e, XPointer p) -> Bool {
        auto* b = reinterpret_cast<Busqueda*>(p);
        const auto& x = reinterpret_cast<const XkbEvent&>(*e);
        if (e->type == b->xkb && x.any.xkb_type == XkbStateNotify &&
            x.state.event_type == KeyRelease) {
          b->hallada = true;
        }
        return False;
      },
      reinterpret_cast<XPointer>(&b));
  superIncierto_ = b.hallada;
}

double EscuchaX11::tiempo(unsigned long tiempoX) const {
  return tiempoDeX(tiempoX, diario_.reloj().monotonico());
}

void EscuchaX11::alEstado(unsigned codigoX, bool abajo, unsigned estadoX, unsigned long tiempoX) {
  const auto tecla = traduccion_.teclaDeX(codigoX);
  if (!tecla || modificadorDeTecla(*tecla) == 0) return;
  Evento e;
  // Where the change comes from is not told: the diary's notes alone say it was Tramola's.
  e.datosUsuario =
      diario_.reconocer(abajo ? KeyPress : KeyRelease, codigoX, true) ? kMarcaPropia : 0;
  e.tipo = tipo_evento::kModificadores;
  e.tecla = *tecla;
  e.modificadores = traduccion_.modificadoresDeX(estadoX);
  e.tiempo = tiempo(tiempoX);
  modificadores_ = e.modificadores;
  if (!abajo && superIncierto_ && habilitado_) {
    // Something may have been pressed with it, unheard: told as a key of no code.
    Evento otra;
    otra.tipo = tipo_evento::kTeclaAbajo;
    otra.tecla = -1;
    otra.modificadores = modificadores_;
    otra.tiempo = e.tiempo;
    callback_(otra.tipo, otra);
  }
  // Cleared before escucharTodo, which may find another waiting release and set it again.
  superIncierto_ = false;
  escucharTodo((modificadores_ & kSuper) != 0);
  if (habilitado_) callback_(e.tipo, e);
}

void EscuchaX11::alTecla(unsigned codigoX, int origen, unsigned long tiempoX) {
  const auto tecla = traduccion_.teclaDeX(codigoX);
  // A modifier's own key comes as the state change above.
  if (tecla && modificadorDeTecla(*tecla) != 0) return;
  Evento e;
  e.datosUsuario = propio(KeyPress, codigoX, origen) ? kMarcaPropia : 0;
  e.tipo = tipo_evento::kTeclaAbajo;
  // A key with no translation is still told, as -1, since any press shows that Super was not
  // alone.
  e.tecla = tecla.value_or(-1);
  e.modificadores = modificadores_;
  e.tiempo = tiempo(tiempoX);
  e.dispositivo = origen;
  if (habilitado_) callback_(e.tipo, e);
}

void EscuchaX11::alBoton(unsigned botonX, int origen, unsigned long tiempoX) {
  Evento e;
  e.datosUsuario = propio(ButtonPress, botonX, origen) ? kMarcaPropia : 0;
  e.tiempo = tiempo(tiempoX);
  e.dispositivo = origen;
  if (botonX == Button1) {
    e.tipo = tipo_evento::kIzquierdoAbajo;
  } else if (botonX == Button3) {
    e.tipo = tipo_evento::kDerechoAbajo;
    e.boton = 1;
  } else if (botonX >= 4 && botonX <= 7) {
    e.tipo = tipo_evento::kRueda;
  } else {
    e.tipo = tipo_evento::kOtroAbajo;
    // X numbers the middle button 2 and the wheel 4 to 7, so the side buttons start at 8: button 8
    // becomes 8 - 5 = 3 and button 9 becomes 4.
    e.boton = botonX == Button2 ? 2 : static_cast<std::int64_t>(botonX) - 5;
  }
  e.modificadores = modificadores_;
  if (habilitado_) callback_(e.tipo, e);
}

}  // namespace tramola::linux_
