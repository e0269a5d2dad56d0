#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sim/arbol_ax.h"
#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/espacio_trabajo_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/accesibilidad.h"
#include "platform/lista_ventanas.h"
#include "platform/ventanas.h"

namespace tramola::sim {

// One entry of the simulated window list. With an element, the element's frame is the window's
// bounds (so moving the window moves them) and a minimised window is off screen.
struct VentanaListadaSim {
  std::uint32_t numero = 0;
  std::int32_t pid = 0;
  std::int64_t capa = 0;
  double alfa = 1;
  NodoAXPtr elemento;
  Rect marco;  // the bounds of a window without an element
};

class ListaVentanasSim final : public ListaVentanas {
 public:
  std::optional<std::vector<InfoVentana>> ventanasEnPantalla() const override;

  std::vector<VentanaListadaSim> entradas;  // front to back
  bool disponible = true;                   // false: the list cannot be read
};

// The running applications' trees, read as the platform interface types them. The trees are kept
// in the scenario format's terms, and read so:
//
// - roles: "AXApplication"; "AXWindow" a frame, a dialog with the subrole "AXDialog" and an alert
//   with "AXSystemDialog" (either subrole says so without a role too); "AXSheet" a dialog;
//   "AXButton"; "AXMenuBar"; "AXMenuBarItem" and "AXMenu" menus; "AXMenuItem"; "AXTextField",
//   "AXSearchField" and "AXTextArea" text; "AXComboBox"; "AXStaticText" a label; any other text
//   `otro`, and so a role that is no text; no "AXRole" at all, no role;
// - a menu-bar item holds its menu, which holds the items: read from the bar, the item stands for
//   its menu, and its children are the menu's;
// - states: enabled unless "AXEnabled" is false, modal when "AXModal" is true, several lines for
//   a text area, and a cancel button of its own when "AXCancelButton" names one;
// - the name is "AXTitle" (the application's name for the application), the identifier
//   "AXIdentifier", the key binding "AXMenuItemCmdChar" with "AXMenuItemCmdModifiers", the press
//   "AXPress";
// - the window button at a point: the deepest element there, searched front to back in the
//   window list, with the subrole "AXZoomButton" or "AXFullScreenButton", with its window (its
//   nearest ancestor among the application's windows) and that window's "AXFullScreen".
//
// Each reference handed out, element or window, is its own platform object with its own
// messaging timeout; every handle that holds one counts as live ("elementoAX") until released,
// so a test can prove an action released what it got. Every reading, press and write is one
// message to the element's application (the hit test one to the desktop and one for each thing
// it reads of the button and its window). A message to an element that takes longer (`demora`)
// than the reference's timeout gives up once the timeout has passed; either way virtual time
// advances by what was waited. Without the Accessibility permission every message fails at once.
// Presses and writes that go through are recorded (`ax`, `axEscribir`).
class AccesibilidadSim final : public Accesibilidad {
 public:
  static constexpr const char* kClaseReferencia = "elementoAX";
  // What a reference waits when nobody set its timeout.
  static constexpr double kTiempoEsperaPorOmision = 6.0;

  AccesibilidadSim(RelojSim& reloj, Bitacora& b, const EspacioTrabajoSim& espacio,
                   const ListaVentanasSim& lista, const Disponibilidad& permiso)
      : reloj_(reloj), bitacora_(b), espacio_(espacio), lista_(lista), permiso_(permiso) {}

  ElementoAX aplicacion(std::int32_t pid) override;
  bool fijarTiempoEspera(const ElementoAX& elemento, float segundos) override;
  ElementoAX ventanaEnfocada(const ElementoAX& app) override;
  std::optional<std::vector<ElementoAX>> ventanas(const ElementoAX& app) override;
  ElementoAX barraMenus(const ElementoAX& app) override;
  ElementoAX elementoEnfocado(const ElementoAX& app) override;
  std::optional<std::vector<ElementoAX>> hijos(const ElementoAX& elemento) override;
  std::optional<RolAX> rol(const ElementoAX& elemento) override;
  std::optional<std::string> nombre(const ElementoAX& elemento) override;
  std::optional<std::string> identificador(const ElementoAX& elemento) override;
  std::optional<EstadosAX> estados(const ElementoAX& elemento) override;
  std::optional<AtajoMenu> atajo(const ElementoAX& elemento) override;
  bool pulsar(const ElementoAX& elemento) override;
  std::optional<BotonVentana> botonVentanaEn(Punto punto, float espera) override;
  bool mosaicoEnMenus() const override { return true; }

  // A new reference to the element with that id, as an event tap would have obtained it, as an
  // element or as a window; empty when no running application has such an element.
  ElementoAX elementoPorId(std::string_view id);
  Ventana ventanaPorId(std::string_view id);
  // The id behind a handle; empty for the application element, a menu bar, or an empty handle.
  std::string idDe(const ElementoAX& elemento) const;
  std::string idDe(const Ventana& ventana) const;
  // Handles alive now, across every reference.
  int referenciasVivas() const { return bitacora_.vivos(kClaseReferencia); }
  // Messages that reached an application so far (made with the permission).
  int mensajes() const { return mensajes_; }

 private:
  friend class VentanasSim;
  enum class Que { aplicacion, barraMenus, nodo };
  class Referencia;
  struct Destino;

  Referencia* nueva(Que que, std::int32_t pid, NodoAX* nodo);
  ElementoAX elemento(NodoAX* nodo, bool comoMenu = false);
  static Referencia* referencia(const ObjetoContado* objeto);
  std::optional<Destino> destino(const Referencia* r) const;
  // One message to what `r` points at: whether it answered in time. Waits either way.
  std::optional<Destino> alcanzar(const Referencia* r);
  bool esperar(double demora, double espera);
  std::vector<ElementoAX> referencias(const std::vector<NodoAXPtr>& nodos, bool comoMenus);
  // One write of a plain value to the element behind `r`: whether it was accepted.
  bool escribir(const Referencia* r, std::string_view atributo, const ValorAX& valor);

  RelojSim& reloj_;
  Bitacora& bitacora_;
  const EspacioTrabajoSim& espacio_;
  const ListaVentanasSim& lista_;
  const Disponibilidad& permiso_;
  int mensajes_ = 0;
};

// The windows as the platform the scenario format was made for reaches them, through the same
// references: the front application's focused window, asked with half a second's timeout; its
// frame as "AXPosition" and "AXSize"; moved by writing the position, the size and the position
// again (a window moved onto a smaller screen may only take its full size once there, and may
// have been pushed aside by the resize); minimised and put in full screen by "AXMinimized" and
// "AXFullScreen". The number is that of the application's frontmost normal window in the window
// list, looked up even without a focused window. The window list says nothing of a window's kind.
class VentanasSim final : public Ventanas {
 public:
  static constexpr float kEsperaFrente = 0.5f;

  VentanasSim(AccesibilidadSim& ax, const EspacioTrabajoSim& espacio, const ListaVentanasSim& lista)
      : ax_(ax), espacio_(espacio), lista_(lista) {}

  VentanaAlFrente alFrente() override;
  std::optional<std::string> titulo(const Ventana& v) override;
  std::optional<Rect> marco(const Ventana& v) override;
  bool fijarMarco(const Ventana& v, const Rect& marco) override;
  bool minimizar(const Ventana& v) override;
  bool fijarPantallaCompleta(const Ventana& v, bool si) override;

 private:
  AccesibilidadSim& ax_;
  const EspacioTrabajoSim& espacio_;
  const ListaVentanasSim& lista_;
};

}  // namespace tramola::sim
