#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accesibilidad.h"
#include "platform/eventos.h"
#include "platform/ventanas.h"

namespace tramola {

// Messaging timeouts, in seconds, of the application elements the accessibility actions create.
// The short ones bound how long a rule run inside the event tap can hold the keyboard up.
namespace espera_ax {
inline constexpr float kMenuPorIdentificador = 0.5f;
inline constexpr float kMenuPorAtajo = 0.5f;
inline constexpr float kAtrasFinder = 0.5f;
inline constexpr float kFocoFinder = 0.2f;
inline constexpr float kCartel = 0.15f;
}  // namespace espera_ax

// How deep below a menu bar the identifier search goes: menus (0), their items (1), a submenu's
// items (2), and one level more (3), where a submenu's menu stands apart from the item that
// opens it.
inline constexpr int kProfundidadMaximaMenu = 3;

// The thin layer every accessibility action goes through: the front window, the applications'
// elements with a defined answer when they cannot be read, menu items pressed by identifier or by
// key binding, and marked key presses. It keeps no state; every element it hands out belongs to
// the caller. Main thread only.
class AccesoAX {
 public:
  AccesoAX(Accesibilidad& ax, Ventanas& ventanas, Eventos& eventos)
      : ax_(ax), ventanas_(ventanas), eventos_(eventos) {}

  // The application's element, with the messaging timeout set right after it is made.
  ElementoAX elementoApp(std::int32_t pid, float espera);
  // The window with the keyboard focus, with its process and number.
  VentanaAlFrente ventanaEnfocada() { return ventanas_.alFrente(); }
  // Presses the enabled menu item of the application whose identifier is `identificador`; true
  // when it was found, enabled, and pressed without error.
  bool pulsarItemMenu(std::int32_t pid, std::string_view identificador);
  // Depth-first, in child order, down to kProfundidadMaximaMenu; exact comparison.
  ElementoAX buscarPorIdentificador(const ElementoAX& elemento, std::string_view identificador,
                                    int profundidad);
  // Presses the first item placed directly in a menu of the bar whose key binding is `caracter`
  // (case ignored) with exactly `modificadores` (0: the command modifier alone); true when one was
  // pressed without error.
  bool pulsarItemConAtajo(std::int32_t pid, std::string_view caracter, std::int32_t modificadores);
  // One marked key press; `caracter` 0 for no typed text.
  void pulsarTecla(std::int32_t tecla, Modificadores modificadores, char16_t caracter);

  // The element's children; none when they cannot be read.
  std::vector<ElementoAX> hijos(const ElementoAX& elemento);
  // Its state, the default one (enabled, nothing else) when it cannot be read.
  EstadosAX estados(const ElementoAX& elemento);

  Accesibilidad& accesibilidad() { return ax_; }
  Ventanas& ventanas() { return ventanas_; }

 private:
  Accesibilidad& ax_;
  Ventanas& ventanas_;
  Eventos& eventos_;
};

}  // namespace tramola
