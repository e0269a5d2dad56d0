/*
 * Turns XInput 2 raw key and button events into the engine's events and hands them to one
 * callback. crear() checks for the extension, builds the object and registers handlers that lead
 * to alTecla() and alBoton(). Both ask propio() whether Tramola posted the event, and both take
 * their flags from modificadores_, which alTecla() keeps current. While the tap is disabled this
 * bookkeeping goes on and only the callback is withheld, so the flags are right when it is enabled
 * again.
 */
#include "backends/linux/escucha_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "platform/teclado.h"

namespace tramola::linux_ {

namespace {

std::uint64_t banderaDeModificador(std::int64_t codigo) {
  switch (codigo) {
    case tecla::kMayusculasIzquierda:
    case tecla::kMayusculasDerecha:
      return kMayusculas;
    case tecla::kControlIzquierdo:
    case tecla::kControlDerecho:
      return kControl;
    case tecla::kOpcionIzquierda:
    case tecla::kOpcionDerecha:
      return kOpcion;
    case tecla::kComandoIzquierdo:
    case tecla::kComandoDerecho:
      return kComando;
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
  int mayor = 2, menor = 2;
  if (!xi || XIQueryVersion(dpy, &mayor, &menor) != Success) {
    error = "el servidor X de " + conexion.nombre() + " no tiene XInput 2.2";
    return nullptr;
  }
  std::unique_ptr<EscuchaX11> e(
      new EscuchaX11(conexion, traduccion, diario, nodoPropio, std::move(callback)));
  e->xtest_ = dispositivosXTest(dpy);
  EscuchaX11* s = e.get();
  // For raw events `sourceid` is the device that produced the event, although the selection below
  // is on the masters; propio() depends on it.
  auto crudo = [](const XEvent& ev) { return static_cast<const XIRawEvent*>(ev.xcookie.data); };
  e->suscripciones_.push_back(conexion.alEventoGenerico(xi->opcode, XI_RawKeyPress, [=](auto& ev) {
    s->alTecla(static_cast<unsigned>(crudo(ev)->detail), crudo(ev)->sourceid, true);
  }));
  e->suscripciones_.push_back(
      conexion.alEventoGenerico(xi->opcode, XI_RawKeyRelease, [=](auto& ev) {
        s->alTecla(static_cast<unsigned>(crudo(ev)->detail), crudo(ev)->sourceid, false);
      }));
  e->suscripciones_.push_back(
      conexion.alEventoGenerico(xi->opcode, XI_RawButtonPress, [=](auto& ev) {
        s->alBoton(static_cast<unsigned>(crudo(ev)->detail), crudo(ev)->sourceid);
      }));
  // A device that comes or goes may take an id whose answer was kept.
  e->suscripciones_.push_back(conexion.alEventoGenerico(xi->opcode, XI_HierarchyChanged,
                                                        [=](auto&) { s->propios_.olvidar(); }));
  // Masters only: selecting the slave devices too would deliver the same key or button more than
  // once.
  e->suscripciones_.push_back(conexion.seleccionarXI(
      XIAllMasterDevices, {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress}));
  // The protocol accepts hierarchy events only for XIAllDevices, hence a selection of its own.
  e->suscripciones_.push_back(conexion.seleccionarXI(XIAllDevices, {XI_HierarchyChanged}));
  return e;
}

EscuchaX11::~EscuchaX11() = default;

// An event from the own virtual device is settled by its id and the diary is not consulted; for
// any other the diary decides, told whether an XTest device sent it.
bool EscuchaX11::propio(int tipoX, unsigned detalle, int origen) {
  if (propios_.esPropio(origen)) return true;
  const bool xtest = std::find(xtest_.begin(), xtest_.end(), origen) != xtest_.end();
  return diario_.reconocer(tipoX, detalle, xtest);
}

void EscuchaX11::alTecla(unsigned codigoX, int origen, bool abajo) {
  // Asked before the branch that drops ordinary releases, so those are put to the diary too.
  const bool marcado = propio(abajo ? KeyPress : KeyRelease, codigoX, origen);
  const auto codigo = traduccion_.codigoDeX(codigoX);
  const std::uint64_t bandera = codigo ? banderaDeModificador(*codigo) : 0;
  Evento e;
  e.datosUsuario = marcado ? kMarcaPropia : 0;
  // Entries are per keycode, not per flag: with both Shift keys down, releasing the left one
  // leaves the right one's entry, and the flags still hold kMayusculas. The map changes before the
  // flags are gathered, so they show the state after the event.
  if (bandera != 0) {
    if (abajo) {
      modificadores_[codigoX] = bandera;
    } else {
      modificadores_.erase(codigoX);
    }
    e.tipo = tipo_evento::kModificadores;
    e.codigoTecla = *codigo;
    for (const auto& [k, b] : modificadores_) e.banderas |= b;
  } else if (abajo) {
    e.tipo = tipo_evento::kTeclaAbajo;
    // A key without a translation is still reported, with code -1.
    e.codigoTecla = codigo.value_or(-1);
    for (const auto& [k, b] : modificadores_) e.banderas |= b;
  } else {
    return;
  }
  if (habilitado_) callback_(e.tipo, e);
}

void EscuchaX11::alBoton(unsigned botonX, int origen) {
  Evento e;
  e.datosUsuario = propio(ButtonPress, botonX, origen) ? kMarcaPropia : 0;
  if (botonX == Button1) {
    e.tipo = tipo_evento::kIzquierdoAbajo;
  } else if (botonX == Button3) {
    e.tipo = tipo_evento::kDerechoAbajo;
    e.boton = 1;
  } else if (botonX >= 4 && botonX <= 7) {
    e.tipo = tipo_evento::kRueda;
  } else {
    e.tipo = tipo_evento::kOtroAbajo;
    // The middle button is 2, and those past the wheel's 4 to 7 continue from 3: X button 8 gives
    // 3, 9 gives 4.
    e.boton = botonX == Button2 ? 2 : static_cast<std::int64_t>(botonX) - 5;
  }
  for (const auto& [k, b] : modificadores_) e.banderas |= b;
  if (habilitado_) callback_(e.tipo, e);
}

}  // namespace tramola::linux_
