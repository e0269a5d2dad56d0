#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/geometria.h"

namespace tramola {

// One platform reference to an accessibility element, counted by the handles that hold it. The
// backend that made it decides what retaining and releasing mean.
class ObjetoAX {
 public:
  virtual void retener() noexcept = 0;
  virtual void liberar() noexcept = 0;

 protected:
  ~ObjetoAX() = default;
};

// An accessibility element (application, window, menu item, button, …): an opaque,
// reference-counted handle. Copying retains, destruction releases, so whoever holds one owns one
// reference. An empty handle stands for no element.
class ElementoAX {
 public:
  ElementoAX() = default;
  // Takes over one reference the backend already counted.
  static ElementoAX adoptar(ObjetoAX* objeto) noexcept {
    ElementoAX e;
    e.objeto_ = objeto;
    return e;
  }
  ElementoAX(const ElementoAX& otro) noexcept : objeto_(otro.objeto_) {
    if (objeto_) objeto_->retener();
  }
  ElementoAX(ElementoAX&& otro) noexcept : objeto_(std::exchange(otro.objeto_, nullptr)) {}
  ElementoAX& operator=(ElementoAX otro) noexcept {
    std::swap(objeto_, otro.objeto_);
    return *this;
  }
  ~ElementoAX() {
    if (objeto_) objeto_->liberar();
  }

  explicit operator bool() const noexcept { return objeto_ != nullptr; }
  ObjetoAX* objeto() const noexcept { return objeto_; }

 private:
  ObjetoAX* objeto_ = nullptr;
};

// A number as the platform hands it; read as an integer by the caller where it wants one.
struct NumeroAX {
  double valor = 0;
  bool operator==(const NumeroAX&) const = default;
};

class ValorAX;
using ArregloAX = std::vector<ValorAX>;

// An attribute value: the kinds the accessibility interface passes. Elements inside an array
// belong to the array; copying one out retains it.
class ValorAX {
 public:
  using Variante = std::variant<bool, NumeroAX, std::string, Punto, Tamano, ElementoAX, ArregloAX>;

  ValorAX(bool b) : v_(b) {}
  ValorAX(NumeroAX n) : v_(n) {}
  ValorAX(std::string s) : v_(std::move(s)) {}
  ValorAX(const char* s) : v_(std::string(s)) {}
  ValorAX(Punto p) : v_(p) {}
  ValorAX(Tamano t) : v_(t) {}
  ValorAX(ElementoAX e) : v_(std::move(e)) {}
  ValorAX(ArregloAX a) : v_(std::move(a)) {}

  template <class T>
  const T* como() const {
    return std::get_if<T>(&v_);
  }
  const Variante& variante() const { return v_; }

 private:
  Variante v_;
};

// How a message to an element ended.
enum class ResultadoAX {
  exito,
  fallo,          // refused, unsupported, invalid element, no permission
  sinValor,       // the attribute has no value
  tiempoAgotado,  // the application did not answer within the messaging timeout
};

// An attribute read: the value exactly when `resultado` is `exito`.
struct LecturaAX {
  ResultadoAX resultado = ResultadoAX::fallo;
  std::optional<ValorAX> valor;

  static LecturaAX con(ValorAX v) { return {ResultadoAX::exito, std::move(v)}; }
  static LecturaAX error(ResultadoAX r) { return {r, std::nullopt}; }
};

// Attribute and action names, the platform's.
namespace ax {
inline constexpr std::string_view kVentanaEnfocada = "AXFocusedWindow";
inline constexpr std::string_view kVentanas = "AXWindows";
inline constexpr std::string_view kElementoEnfocado = "AXFocusedUIElement";
inline constexpr std::string_view kRol = "AXRole";
inline constexpr std::string_view kSubrol = "AXSubrole";
inline constexpr std::string_view kHijos = "AXChildren";
inline constexpr std::string_view kBarraMenus = "AXMenuBar";
inline constexpr std::string_view kIdentificador = "AXIdentifier";
inline constexpr std::string_view kHabilitado = "AXEnabled";
inline constexpr std::string_view kCaracterAtajo = "AXMenuItemCmdChar";
inline constexpr std::string_view kModificadoresAtajo = "AXMenuItemCmdModifiers";
inline constexpr std::string_view kPosicion = "AXPosition";
inline constexpr std::string_view kTamano = "AXSize";
inline constexpr std::string_view kMinimizada = "AXMinimized";
inline constexpr std::string_view kPantallaCompleta = "AXFullScreen";
inline constexpr std::string_view kTitulo = "AXTitle";
inline constexpr std::string_view kBotonCancelar = "AXCancelButton";
inline constexpr std::string_view kModal = "AXModal";
inline constexpr std::string_view kVentana = "AXWindow";
inline constexpr std::string_view kPulsar = "AXPress";
}  // namespace ax

// The accessibility interface of other applications. Every call that reaches an element is a
// message to its application and may block up to the element's messaging timeout. Main thread
// only.
class Accesibilidad {
 public:
  virtual ~Accesibilidad() = default;

  // The element of the application with that process id, with the platform's default messaging
  // timeout. Always made; messages to it fail when there is no such application.
  virtual ElementoAX elementoAplicacion(std::int32_t pid) = 0;
  // The element that stands for the whole desktop.
  virtual ElementoAX elementoSistema() = 0;
  // How long messages through this reference may wait; 0 brings back the platform default.
  virtual ResultadoAX fijarTiempoEspera(const ElementoAX& elemento, float segundos) = 0;

  virtual LecturaAX copiarAtributo(const ElementoAX& elemento, std::string_view atributo) = 0;
  virtual ResultadoAX fijarAtributo(const ElementoAX& elemento, std::string_view atributo,
                                    const ValorAX& valor) = 0;
  // The names of the element's attributes, as an array of strings.
  virtual LecturaAX nombresAtributos(const ElementoAX& elemento) = 0;
  virtual ResultadoAX realizarAccion(const ElementoAX& elemento, std::string_view accion) = 0;
  // The element at a point in global display coordinates (origin top left), asked of
  // `elemento` (usually the system-wide one).
  virtual LecturaAX elementoEnPosicion(const ElementoAX& elemento, float x, float y) = 0;
};

}  // namespace tramola
