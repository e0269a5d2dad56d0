#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"
#include "platform/manija.h"
#include "platform/ventanas.h"

namespace tramola {

// An element of an application's accessibility tree (the application itself, a window, a menu,
// a button …): a counted handle (platform/manija.h) on an object only the backend that made it
// reads. Empty: no element.
using ElementoAX = Manija<struct EtiquetaElemento>;

// What an element is, after the roles AT-SPI gives (those the rules tell apart; every other one
// is `otro`).
enum class RolAX {
  otro,
  aplicacion,
  marco,       // a document or main window
  dialogo,     // a dialog, a file chooser, a sheet attached to its window
  alerta,      // an alert
  boton,       // a push button
  barraMenus,  // a menu bar: its children are its menus
  menu,        // a menu of the bar or a submenu: its children are its items
  itemMenu,    // a menu item, check and radio items too
  texto,       // text, editable or not, of one line or several (EstadosAX::multilinea)
  combo,       // a combo box
  etiqueta,    // a label
};

// The states of an element that the rules read.
struct EstadosAX {
  bool habilitado = true;   // enabled (sensitive)
  bool modal = false;       // a window that holds the application's input until it goes
  bool multilinea = false;  // a text of several lines: a message body, a text area
  // A window that names its own cancel button, and so takes Esc itself. AT-SPI has no such
  // state: only the simulated desktop's windows say it.
  bool cancelaSola = false;
  bool operator==(const EstadosAX&) const = default;
};

// A menu item's key binding: the key, as its character (one letter upper-cased) or its name
// ("F5", "Delete"), and the modifiers as menu items encode them: 0 the command modifier alone
// (Control on Linux), +1 Shift, +2 Alt, +4 the platform's other modifier (Super on Linux), +8
// without the command modifier.
struct AtajoMenu {
  std::string caracter;
  std::int32_t modificadores = 0;
  bool operator==(const AtajoMenu&) const = default;
};

// A window's title-bar button, where the platform's tree holds a window's own buttons.
struct BotonVentana {
  enum class Tipo { zoom, pantallaCompleta };
  Tipo tipo = Tipo::zoom;
  bool habilitado = true;
  ElementoAX boton;
  Ventana ventana;  // the window it belongs to, for the window facility
  bool ventanaEnPantallaCompleta = false;
};

// The accessibility trees of other applications, typed as AT-SPI gives them: roles, names,
// identifiers, states, children, key bindings and the press action. A menu bar's children are
// its menus and a menu's are its items, a submenu being a menu among them. Every call that
// reaches an element is a message to its application and may wait up to the element's
// messaging timeout; what cannot be read (refused, timed out, an application that quit) is
// none. Main thread only.
class Accesibilidad {
 public:
  virtual ~Accesibilidad() = default;

  // The element of the application with that process id, with the platform's default messaging
  // timeout. Always made; messages to it fail when there is no such application.
  virtual ElementoAX aplicacion(std::int32_t pid) = 0;
  // How long messages through this element may wait; 0 brings back the platform's default.
  // Elements read from it start with the default. False for an element that is no element.
  virtual bool fijarTiempoEspera(const ElementoAX& elemento, float segundos) = 0;

  // Of an application element: its focused window, its windows front to back, its menu bar, its
  // focused element.
  virtual ElementoAX ventanaEnfocada(const ElementoAX& app) = 0;
  virtual std::optional<std::vector<ElementoAX>> ventanas(const ElementoAX& app) = 0;
  virtual ElementoAX barraMenus(const ElementoAX& app) = 0;
  virtual ElementoAX elementoEnfocado(const ElementoAX& app) = 0;

  // Of any element.
  virtual std::optional<std::vector<ElementoAX>> hijos(const ElementoAX& elemento) = 0;
  virtual std::optional<RolAX> rol(const ElementoAX& elemento) = 0;
  // Its accessible name: a button's or window's title, a menu item's text.
  virtual std::optional<std::string> nombre(const ElementoAX& elemento) = 0;
  // The identifier its application gave it, which no translation changes.
  virtual std::optional<std::string> identificador(const ElementoAX& elemento) = 0;
  virtual std::optional<EstadosAX> estados(const ElementoAX& elemento) = 0;
  virtual std::optional<AtajoMenu> atajo(const ElementoAX& elemento) = 0;
  // Performs its press (its click, press or activate action); whether it was done.
  virtual bool pulsar(const ElementoAX& elemento) = 0;

  // The title-bar button of a window at a point in global coordinates, where the platform's
  // trees hold a window's buttons (none where the window manager draws them); each message waits
  // at most `espera`.
  virtual std::optional<BotonVentana> botonVentanaEn(Punto punto, float espera) = 0;
  // Whether the platform's applications keep the window tiling commands in their menus, where
  // the half placement asks for them first.
  virtual bool mosaicoEnMenus() const = 0;
};

}  // namespace tramola
