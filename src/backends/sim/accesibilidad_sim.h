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

namespace tramola::sim {

// One entry of the simulated window list. With an element, the element's frame is the window's
// bounds (so accessibility writes move it) and a minimised window is off screen.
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

// The accessibility interface over the running applications' trees. Each reference handed out
// is its own platform object with its own messaging timeout; every handle that holds one counts
// as live ("elementoAX") until released, so a test can prove an action released what it got.
//
// A message to an element that takes longer (`demora`) than the reference's timeout gives the
// time-out result once the timeout has passed; either way virtual time advances by what was
// waited. Without the Accessibility permission every message fails at once. Successful writes
// and actions are recorded (`axEscribir`, `ax`).
class AccesibilidadSim final : public Accesibilidad {
 public:
  static constexpr const char* kClaseReferencia = "elementoAX";
  // What a reference waits when nobody set its timeout.
  static constexpr double kTiempoEsperaPorOmision = 6.0;

  AccesibilidadSim(RelojSim& reloj, Bitacora& b, const EspacioTrabajoSim& espacio,
                   const ListaVentanasSim& lista, const Disponibilidad& permiso)
      : reloj_(reloj), bitacora_(b), espacio_(espacio), lista_(lista), permiso_(permiso) {}

  ElementoAX elementoAplicacion(std::int32_t pid) override;
  ElementoAX elementoSistema() override;
  ResultadoAX fijarTiempoEspera(const ElementoAX& elemento, float segundos) override;
  LecturaAX copiarAtributo(const ElementoAX& elemento, std::string_view atributo) override;
  ResultadoAX fijarAtributo(const ElementoAX& elemento, std::string_view atributo,
                            const ValorAX& valor) override;
  LecturaAX nombresAtributos(const ElementoAX& elemento) override;
  ResultadoAX realizarAccion(const ElementoAX& elemento, std::string_view accion) override;
  LecturaAX elementoEnPosicion(const ElementoAX& elemento, float x, float y) override;

  // A new reference to the element with that id, as an event tap would have obtained it; empty
  // when no running application has such an element.
  ElementoAX elementoPorId(std::string_view id);
  // The id behind a handle; empty for the application and system elements, a menu bar, or an
  // empty handle.
  std::string idDe(const ElementoAX& elemento) const;
  // Handles alive now, across every reference.
  int referenciasVivas() const { return bitacora_.vivos(kClaseReferencia); }
  // Messages that reached an application so far (made with the permission).
  int mensajes() const { return mensajes_; }

 private:
  class Referencia;
  struct Destino;

  ElementoAX nueva(Referencia* r);
  ElementoAX referenciaA(NodoAX* nodo);
  static Referencia* referencia(const ElementoAX& e);
  std::optional<Destino> destino(const ElementoAX& e) const;
  // One message to `d`: waits, then says whether it went through.
  ResultadoAX mensaje(const Destino& d);
  LecturaAX atributoDeApp(const AppSim& app, std::string_view atributo);
  LecturaAX atributoDeNodo(const AppSim& app, NodoAX& nodo, std::string_view atributo);
  ArregloAX referencias(const std::vector<NodoAXPtr>& nodos);
  nlohmann::json appJson(const AppSim& app) const;

  RelojSim& reloj_;
  Bitacora& bitacora_;
  const EspacioTrabajoSim& espacio_;
  const ListaVentanasSim& lista_;
  const Disponibilidad& permiso_;
  int mensajes_ = 0;
};

}  // namespace tramola::sim
