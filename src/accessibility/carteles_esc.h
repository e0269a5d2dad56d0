#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "accessibility/acceso_ax.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/vigencia.h"
#include "platform/cola_principal.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"

namespace tramola {

// The button titles Esc may press, Spanish then English.
const std::array<std::string_view, 17>& titulosDescartar();

// A title as compared: trimmed, without trailing full stops or ellipses, case and diacritics
// folded without a locale, and the typographic apostrophe made plain.
std::string normalizarTitulo(std::string_view titulo);
// A non-empty title whose normalised form is one of titulosDescartar().
bool esTituloDescartar(const std::optional<std::string>& titulo);

// What the front window is, as far as Esc is concerned.
enum class DecisionCartel {
  ninguna = 0,      // no alert, or no dismissing button: Esc goes on to the application
  descartar = 1,    // an alert with a dismissing button: Esc presses it
  cancelPropio = 2  // an alert that declares its own cancel button: the application handles Esc
};

struct AnalisisCartel {
  DecisionCartel decision = DecisionCartel::ninguna;
  ElementoAX boton;  // with `descartar` only
};

// Esc presses the dismissing button ("Not Now", "Más tarde", …) of an alert that ignores it.
// The rule and the analysis run inside the event tap, every message bounded by a short timeout;
// the press runs later on the main queue. Where the platform says when another window has the
// keyboard (seguirFrente), the analysis is made then, off the key path, and again a little later
// for a dialog whose tree comes after its window; Esc reads it from memory while no change came
// since, and asks the window only while one is pending. Main thread only.
class CartelesEsc {
 public:
  CartelesEsc(AccesoAX& ax, const EspacioTrabajo& espacio, const AjustesMotor& ajustes,
              Despachador& despachador)
      : ax_(ax), espacio_(espacio), ajustes_(ajustes), despachador_(despachador) {}

  // Takes a plain, first Esc press the user made when the front window is an alert with a
  // dismissing button, queuing the press.
  Veredicto reglaEsc(const Evento& evento);
  AnalisisCartel analizarCartel();
  // The first enabled button with a dismissing title among the element's descendants, down to
  // four levels, never inside a button or a text area. One titled as closing the window ("Close",
  // "Cerrar") only when no other is there: a client-side title bar (GTK's on Wayland) draws the
  // window's close button under that title before the dialog's own buttons.
  ElementoAX buscarBotonDescartar(const ElementoAX& elemento, int profundidad);
  // Presses the button (whatever comes of it) and releases it.
  void pulsarBoton(const ElementoAX& boton);
  // The search above; a closing one found on the way waits in `cierre`.
  ElementoAX buscarBoton(const ElementoAX& elemento, int profundidad, ElementoAX& cierre);

  // The analysis kept current from the workspace's front changes, made on `cola`.
  void seguirFrente(ColaPrincipal& cola);
  static constexpr double kAnalisisTrasCambio = 0.05;
  static constexpr double kAnalisisDeNuevo = 0.5;

 private:
  void frenteCambio();
  void analizarEnMemoria();
  AccesoAX& ax_;
  const EspacioTrabajo& espacio_;
  const AjustesMotor& ajustes_;
  Despachador& despachador_;
  ColaPrincipal* cola_ = nullptr;
  Suscripcion frente_;
  // The front window's analysis, while no change came since it was made.
  std::optional<AnalisisCartel> enMemoria_;
  std::uint64_t cambios_ = 0;  // front changes so far; an analysis answers the one it began in
  Vigencia vigencia_;
};

}  // namespace tramola
