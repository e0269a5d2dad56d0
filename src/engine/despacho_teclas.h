#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "platform/accesibilidad.h"
#include "platform/eventos.h"

namespace tramola {

// One row of the function-key row: the F key, the keys that some keyboards send for that top-row
// key instead (0: none), and the media key it stands for (0: none).
struct TeclasDeFilaF {
  std::int32_t funcion;
  std::array<std::int32_t, 2> especiales;
  std::int32_t multimedia;
};
// F1 to F12, in order.
std::span<const TeclasDeFilaF, 12> filasTeclasF();

// The row of the function-key row (1 for F1 … 12 for F12) that this key down presses, whether it
// comes as the F key, as a key some keyboards send for that top-row key, or as the media key it
// stands for (with `soloFunciones`, only as the F key); 0 for anything else. Never a repeat, an
// event of the engine's own, or a press with Shift, Control, Alt or Super.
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
  mostrarDock,  // the lone Super's
};

// Each key action as transcripts, scenario files and the story name it, one row an action (one
// row for each value of an argument that the action fixes).
struct DescripcionAccionTecla {
  AccionTecla accion;
  std::string_view nombre;
  // A boolean argument with this row's value (mitadVentana's "izquierda"); empty: none.
  std::string_view argumentoFijo;
  bool valorFijo = false;
  // The name of its text argument (the shortcut's path, the F key's application); empty: none.
  std::string_view argumentoTexto;
  // What it does, for the story ("minimiza la ventana de adelante"), with the text argument after
  // it when it has one. Empty: its effects say it.
  std::string_view palabras;
};
std::span<const DescripcionAccionTecla> descripcionesAccionesTeclas();
const DescripcionAccionTecla& descripcionAccionTecla(AccionTecla accion);
// The arguments of `accion` as transcripts write them, `argumento` its text.
Diccionario argumentosAccionTecla(AccionTecla accion, std::string_view argumento);

// The fixed combinations of the key rules.
inline constexpr TeclaDeInteres kTeclaEsc{KEY_ESC, 0};
inline constexpr TeclaDeInteres kTeclaCopiarDescarga{KEY_D, kCtrl | kAlt};
inline constexpr TeclaDeInteres kTeclaArroba{KEY_2, kSuper};

struct DecisionTecla {
  bool tomada = false;
  AccionTecla accion = AccionTecla::ninguna;
  // The shortcut's path or the F key's application: a view into the settings snapshot, valid
  // until it is rebuilt.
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

 protected:
  ~ReglasTeclas() = default;
};

// The chain of key rules, first taker wins: window arrangement, Finder keys, Esc on alerts, file
// shortcuts, the last-download copy, Super+2, F5 in a browser, F keys that open applications. Only
// key downs are offered to it. Only the Finder and Esc rules, and F5 when the row is 5, ask
// anything of the front application.
DecisionTecla decidirTecla(std::uint32_t tipo, const Evento& evento, const AjustesMotor& ajustes,
                           ReglasTeclas& reglas);

// Every key press the same chain can take under the snapshot `a`, one entry per combination, in
// the chain's order, none twice (a combination that an earlier rule takes keeps that rule's
// entry): the window arrows with their mask, Esc, the stored file shortcuts, Ctrl+Alt+D, Super+2,
// F5 while the reload rule is on, and the keys of each F-key row that has an application. A
// platform that must claim keys beforehand claims these. The Finder keys are left out: they act
// only with the Finder in front, and no desktop that claims keys beforehand has it.
std::vector<TeclaDeInteres> teclasDeInteres(const AjustesMotor& a);

}  // namespace tramola
