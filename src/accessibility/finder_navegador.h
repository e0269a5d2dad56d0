#pragma once

#include <array>
#include <string_view>

#include "accessibility/acceso_ax.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"

namespace tramola {

inline constexpr std::string_view kBundleFinder = "com.apple.finder";

// The bundle identifiers treated as web browsers, in the order the shortcut editor offers them.
const std::array<std::string_view, 10>& navegadores();

// Keys that depend on the front application: in the Finder, Return opens, Option-Return renames
// and Delete goes back, unless the user is typing; in a browser, F5 reloads. The rule and the
// queries run inside the event tap; the actions run later on the main queue. Main thread only.
class FinderYNavegador {
 public:
  FinderYNavegador(AccesoAX& ax, const EspacioTrabajo& espacio, const AjustesMotor& ajustes,
                   Despachador& despachador)
      : ax_(ax), espacio_(espacio), ajustes_(ajustes), despachador_(despachador) {}

  // Takes Return, keypad Enter and Delete in a browsing Finder, queuing what they do; an
  // auto-repeated Return is swallowed without action, an auto-repeated Delete goes back again.
  Veredicto reglaFinder(const Evento& evento);
  // The Finder is in front and its keyboard focus is not a text field, text area, combo box or
  // search field. A focus that cannot be read counts as browsing.
  bool contextoFinder();
  // Presses the first item of the Finder's sixth menu (Go ▸ Back), by position alone.
  void irAtrasFinder();
  // A plain Return, which the Finder takes as "rename".
  void renombrarEnFinder();
  // ⌘↓, which the Finder takes as "open".
  void abrirEnFinder();

  // The front application is one of navegadores().
  bool esNavegador() const;
  // Presses the front application's ⌘R menu item, or posts ⌘R when it has none.
  void recargarPagina();

 private:
  void encolar(const char* nombre, void (FinderYNavegador::*accion)());

  AccesoAX& ax_;
  const EspacioTrabajo& espacio_;
  const AjustesMotor& ajustes_;
  Despachador& despachador_;
};

}  // namespace tramola
