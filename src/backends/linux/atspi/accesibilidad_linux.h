#pragma once

#include <cstdint>
#include <memory>

#include "backends/linux/atspi/arbol_atspi.h"
#include "backends/linux/x11/pantallas_x11.h"
#include "backends/linux/x11/ventanas_ewmh.h"
#include "platform/accesibilidad.h"

namespace tramola::linux_ {

// The accessibility interface of the Linux desktop, one element tree over two sources:
//
// - windows are the window manager's (EWMH): the focused one is the active window, their frame
//   is the X frame with its decorations, in accessibility coordinates (origin at the primary
//   monitor's top left); position and size are written through _NET_MOVERESIZE_WINDOW, minimising
//   through WM_CHANGE_STATE, full screen through _NET_WM_STATE;
// - what is inside them is the application's AT-SPI tree: roles, titles, enabled state, key
//   bindings and actions, with the menus shaped as the element tree has them (a menu-bar item
//   holding its menu, which holds the items).
//
// A window is joined to its AT-SPI top level by the process id and, where a process has several,
// by the title (the active one when titles do not tell). Every message waits at most the
// reference's messaging timeout; a window or application that went away, a bus that is gone or an
// X error give the failure results, never more. Main thread only.
class AccesibilidadLinux final : public Accesibilidad {
 public:
  AccesibilidadLinux(VentanasEwmh& ventanas, const PantallasX11& pantallas, ArbolAtspi& arbol);

  ElementoAX elementoAplicacion(std::int32_t pid) override;
  ElementoAX elementoSistema() override;
  ResultadoAX fijarTiempoEspera(const ElementoAX& elemento, float segundos) override;
  LecturaAX copiarAtributo(const ElementoAX& elemento, std::string_view atributo) override;
  ResultadoAX fijarAtributo(const ElementoAX& elemento, std::string_view atributo,
                            const ValorAX& valor) override;
  LecturaAX nombresAtributos(const ElementoAX& elemento) override;
  ResultadoAX realizarAccion(const ElementoAX& elemento, std::string_view accion) override;
  LecturaAX elementoEnPosicion(const ElementoAX& elemento, float x, float y) override;

  // The window element of an X client window, as the window list names it.
  ElementoAX elementoVentana(VentanaX ventana);
  // Element references alive now, for tests that prove an action released what it got.
  int referenciasVivas() const { return *vivas_; }

  class Objeto;

 private:
  LecturaAX atributoAplicacion(Objeto& o, std::string_view atributo);
  LecturaAX atributoVentana(Objeto& o, std::string_view atributo);
  LecturaAX atributoNodo(Objeto& o, std::string_view atributo);
  LecturaAX hijosDe(Objeto& o, const NodoAtspi& nodo, bool deMenu);
  ElementoAX ventanaEnfocada(Objeto& app);
  NodoAtspi barraDeMenus(Objeto& app);
  // The AT-SPI top level of a window, looked for once per reference.
  const NodoAtspi& unir(Objeto& ventana);
  ElementoAX nuevo(std::unique_ptr<Objeto> o);

  VentanasEwmh& ventanas_;
  const PantallasX11& pantallas_;
  ArbolAtspi& arbol_;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

}  // namespace tramola::linux_
