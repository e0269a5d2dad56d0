#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "platform/accesibilidad.h"
#include "platform/eventos.h"

namespace tramola {

// The row of the function-key row (1 for F1 … 12 for F12) that this event presses, whether it
// comes as the F key, as the special code some keyboards send for that top-row key, or as the
// media key it stands for (with `soloFunciones`, only as the F key); 0 for anything else. Never
// a repeat, an event of the engine's own, or a press with Shift, Control, Option or Command.
int indiceTeclaF(std::uint32_t tipo, const Evento& evento, bool soloFunciones = false) noexcept;

// What a key press that the dispatch took asks for.
enum class AccionTecla : std::uint8_t {
  ninguna,  // swallowed without action (an auto-repeat), or the rule queued its own
  mitadIzquierda,
  mitadDerecha,
  maximizarVentana,
  minimizarVentana,
  abrirAtajo,
  copiarDescargaReciente,
  escribirArroba,
  recargarPagina,
  abrirAppTeclaF,
};

struct DecisionTecla {
  bool tomada = false;
  AccionTecla accion = AccionTecla::ninguna;
  // The shortcut's path or the F key's bundle identifier: a view into the settings snapshot,
  // valid until it is rebuilt.
  std::string_view argumento;
  bool operator==(const DecisionTecla&) const = default;
};

// What the key dispatch and the taps need of the subsystems built on the engine: the rules that
// depend on the front application or on other subsystems' settings, and the work for each
// action. The engine holds it by reference; the application provides it.
class ReglasTeclas {
 public:
  // Rules that take the event queue their own action.
  virtual Veredicto reglaFinder(const Evento& evento) = 0;
  virtual Veredicto reglaEsc(const Evento& evento) = 0;
  virtual std::optional<std::string_view> buscarAtajo(const Evento& evento) = 0;
  virtual bool esTeclaCopiar(const Evento& evento) = 0;
  virtual bool esNavegador() = 0;
  // Whether a window has the keyboard, for the window keys: without one they are not taken.
  virtual bool hayVentanaAlFrente() = 0;

  virtual Accion accionTecla(AccionTecla accion, std::string_view argumento) = 0;
  // The action owns both handles from then on.
  virtual Accion accionBotonVerde(ElementoAX boton, Ventana ventana, std::uint32_t numeroVentana,
                                  bool pantallaCompleta) = 0;
  virtual Accion accionMostrarDock() = 0;

 protected:
  ~ReglasTeclas() = default;
};

// The chain of key rules, first taker wins: window arrangement, Finder keys, Esc on alerts, file
// shortcuts, the last-download copy, ⌘2, F5 in a browser, F keys that open applications. `tipo`
// is a key-down or a system-defined event. Only the Finder and Esc rules, and F5 when the row is
// 5, ask anything of the front application.
DecisionTecla decidirTecla(std::uint32_t tipo, const Evento& evento, const AjustesMotor& ajustes,
                           ReglasTeclas& reglas);

}  // namespace tramola
