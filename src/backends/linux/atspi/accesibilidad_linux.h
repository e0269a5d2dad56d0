#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/atspi/arbol_atspi.h"
#include "platform/accesibilidad.h"
#include "platform/ventanas.h"

namespace tramola::linux_ {

// The applications' accessibility trees on a Linux desktop: AT-SPI's, as it gives them, with the
// window facility's word on which window has the keyboard.
//
// - An application's focused window is the AT-SPI top level of the window in front when that
//   window is the application's: by its process, and where the process has several top levels,
//   by its title (the active one when titles do not tell). Otherwise, its top level with AT-SPI's
//   active state. What the window manager says of the window in front (a dialog, modal) counts
//   as the application's word: its role is a dialog, its state modal.
// - Its menu bar is the first one found breadth first, four levels down, in the focused window's
//   top level and then in the others; its focused element, the first one with the focused state
//   under the focused window.
// - No window button is found at a point (the window manager draws them here), and no
//   application keeps window tiling in its menus.
//
// Every reading or press first asks whether the application's process is still there, then waits
// at most the element's messaging timeout; an application that went away, a bus that is gone or
// an object that vanished give none, never more. Main thread only.
class AccesibilidadLinux final : public Accesibilidad {
 public:
  AccesibilidadLinux(Ventanas& ventanas, ArbolAtspi& arbol) : ventanas_(ventanas), arbol_(arbol) {}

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
  std::optional<BotonVentana> botonVentanaEn(Punto, float) override { return std::nullopt; }
  bool mosaicoEnMenus() const override { return false; }

  // Element references alive now, for tests that prove an action released what it got.
  int referenciasVivas() const { return *vivas_; }

  class Objeto;

 private:
  // The application's focused top level, as ventanaEnfocada() finds it, with what the window
  // manager said of it.
  struct Enfocada {
    NodoAtspi nodo;
    bool dialogo = false;
    bool modal = false;
  };
  Enfocada enfocada(const Objeto& app);
  // The node behind an element of a running application; none for another kind of element.
  const NodoAtspi* nodoVivo(const ElementoAX& elemento) const;
  ElementoAX nuevo(std::int32_t pid, NodoAtspi nodo);
  std::vector<ElementoAX> elementos(std::int32_t pid, std::vector<NodoAtspi> nodos);

  Ventanas& ventanas_;
  ArbolAtspi& arbol_;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

}  // namespace tramola::linux_
