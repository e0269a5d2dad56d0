#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"
#include "platform/registro_sistema.h"

// libatspi's type, without GLib's headers in every file that includes this.
typedef struct _AtspiAccessible AtspiAccessible;

namespace tramola::linux_ {

// One owned reference to an object of another application's accessibility tree.
class NodoAtspi {
 public:
  NodoAtspi() = default;
  // Takes over a reference the library handed out.
  static NodoAtspi adoptar(AtspiAccessible* p) {
    NodoAtspi n;
    n.p_ = p;
    return n;
  }
  NodoAtspi(const NodoAtspi& otro);
  NodoAtspi(NodoAtspi&& otro) noexcept : p_(otro.p_) { otro.p_ = nullptr; }
  NodoAtspi& operator=(NodoAtspi otro) noexcept {
    std::swap(p_, otro.p_);
    return *this;
  }
  ~NodoAtspi();
  explicit operator bool() const { return p_ != nullptr; }
  AtspiAccessible* get() const { return p_; }

 private:
  AtspiAccessible* p_ = nullptr;
};

// The roles this code tells apart; the rest are `otro`.
enum class RolAtspi {
  otro,
  aplicacion,
  marco,    // a document or main window
  dialogo,  // dialogs, alerts and file choosers
  boton,    // push buttons
  barraMenus,
  menu,
  itemMenu,
  texto,  // one-line text fields
  combo,
  etiqueta,
};

struct EstadosAtspi {
  bool habilitado = true;
  bool enfocado = false;
  bool activo = false;  // the window that has the focus
  bool modal = false;
  bool multilinea = false;
};

// A menu item's key binding in the platform's terms: the character, and the modifiers encoded
// as menu items there encode them (0: the command modifier alone — Control here; +1 Shift,
// +2 Alt, +4 Super, +8 without Control).
struct AtajoMenu {
  std::string caracter;
  std::int32_t modificadores = 0;
  bool operator==(const AtajoMenu&) const = default;
};
// From an action's key binding ("_Q;<Alt>f:q;<Control>q", "<Control><Shift>r", "Ctrl+R"): the
// accelerator, the last part; none for a mnemonic alone.
std::optional<AtajoMenu> atajoDeCombinacion(const std::string& combinacion);

// The applications' trees on the desktop's accessibility bus (AT-SPI, through libatspi). Every
// call is a D-Bus message and waits at most the seconds given (0: kEsperaPorOmision); a call
// that fails, times out or reaches an application that quit gives none. Main thread only.
class ArbolAtspi {
 public:
  static constexpr float kEsperaPorOmision = 6.0f;

  explicit ArbolAtspi(RegistroSistema& registro) : registro_(registro) {}
  // Connects on first use; false, with one log line, when there is no bus to reach.
  bool disponible();

  // The application of process `pid`; none when it has no tree on the bus.
  NodoAtspi aplicacion(std::int32_t pid, float espera);
  std::optional<std::vector<NodoAtspi>> hijos(const NodoAtspi& n, float espera);
  std::optional<RolAtspi> rol(const NodoAtspi& n, float espera);
  std::optional<std::string> nombre(const NodoAtspi& n, float espera);
  std::optional<std::string> identificador(const NodoAtspi& n, float espera);
  std::optional<EstadosAtspi> estados(const NodoAtspi& n, float espera);
  std::optional<AtajoMenu> atajo(const NodoAtspi& n, float espera);
  // On-screen extents, in root coordinates.
  std::optional<Rect> extension(const NodoAtspi& n, float espera);
  // The first focused element under `n`.
  NodoAtspi enfocado(const NodoAtspi& n, float espera);
  // Performs the element's click, press or activate action (the first one otherwise).
  bool pulsar(const NodoAtspi& n, float espera);

 private:
  static constexpr std::size_t kMaximoAplicaciones = 512;
  std::int32_t pidDe(const NodoAtspi& app, float espera);

  RegistroSistema& registro_;
  std::optional<bool> disponible_;
  std::map<std::string, std::int32_t> pidPorBus_;
};

}  // namespace tramola::linux_
