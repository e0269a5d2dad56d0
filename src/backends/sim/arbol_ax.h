#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/geometria.h"

namespace tramola::sim {

// The accessibility attributes of the platform the scenario format was made for: scenario files
// name them, transcripts write them, and the simulated desktop's tree is kept in their terms.
namespace ax {
inline constexpr std::string_view kRol = "AXRole";
inline constexpr std::string_view kSubrol = "AXSubrole";
inline constexpr std::string_view kTitulo = "AXTitle";
inline constexpr std::string_view kIdentificador = "AXIdentifier";
inline constexpr std::string_view kHabilitado = "AXEnabled";
inline constexpr std::string_view kModal = "AXModal";
inline constexpr std::string_view kCaracterAtajo = "AXMenuItemCmdChar";
inline constexpr std::string_view kModificadoresAtajo = "AXMenuItemCmdModifiers";
inline constexpr std::string_view kPosicion = "AXPosition";
inline constexpr std::string_view kTamano = "AXSize";
inline constexpr std::string_view kMinimizada = "AXMinimized";
inline constexpr std::string_view kPantallaCompleta = "AXFullScreen";
inline constexpr std::string_view kPulsar = "AXPress";
}  // namespace ax

// A number as that platform hands it.
struct NumeroAX {
  double valor = 0;
  bool operator==(const NumeroAX&) const = default;
};

// A plain attribute value: what a scenario can give and a write can store.
class ValorAX {
 public:
  using Variante = std::variant<bool, NumeroAX, std::string, Punto, Tamano>;

  ValorAX(bool b) : v_(b) {}
  ValorAX(NumeroAX n) : v_(n) {}
  ValorAX(std::string s) : v_(std::move(s)) {}
  ValorAX(const char* s) : v_(std::string(s)) {}
  ValorAX(Punto p) : v_(p) {}
  ValorAX(Tamano t) : v_(t) {}

  template <class T>
  const T* como() const {
    return std::get_if<T>(&v_);
  }

 private:
  Variante v_;
};

struct NodoAX;
using NodoAXPtr = std::shared_ptr<NodoAX>;

// One element of an application's accessibility tree on the simulated desktop. The tree's shape
// is fixed once the application is added; writes change attributes and frames only.
struct NodoAX : std::enable_shared_from_this<NodoAX> {
  std::string id;  // unique on the desktop
  // Plain attributes (role, title, identifier, enabled, anything else), never elements.
  std::map<std::string, ValorAX, std::less<>> atributos;
  // "AXPosition" and "AXSize", global coordinates; writes to those move it.
  std::optional<Rect> marco;
  // "AXChildren"; none: the element has no such attribute.
  std::optional<std::vector<NodoAXPtr>> hijos;
  std::optional<std::string> cancelar;         // id of the element "AXCancelButton" gives
  bool enfocada = false;                       // the application's focused window
  double demora = 0;                           // how long every message to it takes
  std::set<std::string, std::less<>> rechaza;  // attributes and actions that report an error

  // Filled in when the application is added.
  NodoAX* padre = nullptr;
  std::int32_t pid = 0;

  // The attribute when it is of kind T; none otherwise.
  template <class T>
  const T* atributo(std::string_view nombre) const {
    auto it = atributos.find(nombre);
    return it == atributos.end() ? nullptr : it->second.como<T>();
  }
};

}  // namespace tramola::sim
