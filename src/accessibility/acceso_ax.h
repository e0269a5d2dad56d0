#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/accesibilidad.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/lista_ventanas.h"

namespace tramola {

// Messaging timeouts, in seconds, of the application elements the accessibility actions create.
// The short ones bound how long a rule run inside the event tap can hold the keyboard up.
namespace espera_ax {
inline constexpr float kVentanaEnfocada = 0.5f;
inline constexpr float kMenuPorIdentificador = 0.5f;
inline constexpr float kMenuPorAtajo = 0.5f;
inline constexpr float kAtrasFinder = 0.5f;
inline constexpr float kFocoFinder = 0.2f;
inline constexpr float kCartel = 0.15f;
}  // namespace espera_ax

// How deep below a menu bar the identifier search goes: menu-bar items (0), menus, items,
// submenus, submenu items (4).
inline constexpr int kProfundidadMaximaMenu = 4;

struct VentanaEnfocada {
  ElementoAX ventana;               // empty when the front application has no focused window
  std::int32_t pid = 0;             // filled only when asked for
  std::uint32_t numeroVentana = 0;  // filled only when asked for; 0 when there is none
};

// The thin layer every accessibility action goes through: the front application and its focused
// window, attribute readings with a defined answer when they cannot be read, menu items pressed
// by identifier or by key equivalent, and marked key presses. It keeps no state; every element it
// hands out belongs to the caller. Main thread only.
class AccesoAX {
 public:
  AccesoAX(Accesibilidad& ax, const ListaVentanas& lista, const EspacioTrabajo& espacio,
           Eventos& eventos)
      : ax_(ax), lista_(lista), espacio_(espacio), eventos_(eventos) {}

  // The application's element, with the messaging timeout set right after it is made.
  ElementoAX elementoApp(std::int32_t pid, float espera);
  // The attribute when it reads as a boolean; `omision` when it cannot be read or is of another
  // kind (a number is not a boolean here).
  bool leerBooleanoAX(const ElementoAX& elemento, std::string_view atributo, bool omision);
  // The attribute when it reads as a string; none otherwise.
  std::optional<std::string> leerTextoAX(const ElementoAX& elemento, std::string_view atributo);
  // The front application's focused window; its pid and the number of its frontmost normal
  // window only on request, since the number costs a window-list query.
  VentanaEnfocada ventanaEnfocada(bool quierePid, bool quiereNumero);
  // Presses the enabled menu item of the application whose identifier is `identificador`; true
  // when it was found, enabled, and pressed without error.
  bool pulsarItemMenu(std::int32_t pid, std::string_view identificador);
  // Depth-first, in child order, down to kProfundidadMaximaMenu; exact comparison.
  ElementoAX buscarPorIdentificador(const ElementoAX& elemento, std::string_view identificador,
                                    int profundidad);
  // Presses the first item placed directly in a top-level menu whose key equivalent is
  // `caracter` (case ignored) with exactly `modificadores` (0: Command alone); true when one was
  // pressed without error.
  bool pulsarItemConAtajo(std::int32_t pid, std::string_view caracter, std::int32_t modificadores);
  // One marked key press; `caracter` 0 for no typed text.
  void pulsarTecla(std::int32_t tecla, Modificadores modificadores, char16_t caracter);

  // The attribute when it is an element (retained for the caller); empty otherwise.
  ElementoAX copiarElemento(const ElementoAX& elemento, std::string_view atributo);
  // The attribute when it is an array; none otherwise.
  std::optional<ArregloAX> copiarArreglo(const ElementoAX& elemento, std::string_view atributo);
  // The elements of `elemento`'s "AXChildren"; none when it cannot be read as an array.
  std::optional<ArregloAX> hijos(const ElementoAX& elemento) {
    return copiarArreglo(elemento, ax::kHijos);
  }

  Accesibilidad& accesibilidad() { return ax_; }
  const EspacioTrabajo& espacio() const { return espacio_; }

 private:
  Accesibilidad& ax_;
  const ListaVentanas& lista_;
  const EspacioTrabajo& espacio_;
  Eventos& eventos_;
};

// The element at `i` of an attribute array, copied out (retained); empty when there is none.
ElementoAX elementoEn(const ArregloAX& arreglo, std::size_t i);

}  // namespace tramola
