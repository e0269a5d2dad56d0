#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbus/bus_dbus.h"
#include "platform/accesibilidad.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// One object of another application's accessibility tree: its connection's name on the
// accessibility bus and its object path, valid on the connection to that bus it was read on (a
// bus started again reuses the names of the old one for other applications).
class NodoAtspi {
 public:
  NodoAtspi() = default;
  NodoAtspi(std::uint64_t conexion, std::string bus, std::string ruta)
      : conexion_(conexion), bus_(std::move(bus)), ruta_(std::move(ruta)) {}
  explicit operator bool() const { return !bus_.empty(); }
  std::uint64_t conexion() const { return conexion_; }
  const std::string& bus() const { return bus_; }
  const std::string& ruta() const { return ruta_; }
  bool operator==(const NodoAtspi&) const = default;

 private:
  std::uint64_t conexion_ = 0;
  std::string bus_;
  std::string ruta_;
};

struct EstadosAtspi {
  bool habilitado = true;
  bool enfocado = false;
  bool activo = false;  // the window that has the focus
  bool modal = false;
  bool multilinea = false;
};

// From an action's key binding ("_Q;<Alt>f:q;<Control>q", "<Control><Shift>r", "Ctrl+R"): the
// accelerator, the last part, with Control as the command modifier; none for a mnemonic alone.
std::optional<AtajoMenu> atajoDeCombinacion(const std::string& combinacion);

// The applications' trees on the desktop's accessibility bus (AT-SPI), read over D-Bus. The bus
// is the one org.a11y.Bus (at-spi-bus-launcher) gives on the session bus, or
// $AT_SPI_BUS_ADDRESS. Every call is one message and waits at most the seconds given
// (0: kEsperaPorOmision); a call that fails, times out or reaches an application that quit gives
// none.
//
// The bus may end and start again (its launcher quits; the next application starts a new one):
// once followed, its end is noticed on the connection and on org.a11y.Bus leaving the session
// bus, and a new one is joined as soon as org.a11y.Bus is back, each with one log line. Without
// following, or when a new bus came without its name changing hands, a use tries again, at most
// every kReintento. Objects read from an ended bus give none. Main thread only.
class ArbolAtspi {
 public:
  static constexpr float kEsperaPorOmision = 6.0f;
  static constexpr std::chrono::seconds kReintento{2};

  explicit ArbolAtspi(RegistroSistema& registro) : registro_(registro) {}
  ~ArbolAtspi();
  ArbolAtspi(const ArbolAtspi&) = delete;
  ArbolAtspi& operator=(const ArbolAtspi&) = delete;

  // Follows the bus from now on, on `vigia`'s loop, and joins it now if it can (starting it
  // through the session bus when nothing has yet). Nothing when there is no session bus.
  void seguir(VigiaDescriptores& vigia);
  // Joined to the bus, joining it if need be; false, with one log line, when there is none.
  bool disponible();

  // The application of process `pid`; none when it has no tree on the bus.
  NodoAtspi aplicacion(std::int32_t pid, float espera);
  std::optional<std::vector<NodoAtspi>> hijos(const NodoAtspi& n, float espera);
  std::optional<RolAX> rol(const NodoAtspi& n, float espera);
  std::optional<std::string> nombre(const NodoAtspi& n, float espera);
  std::optional<std::string> identificador(const NodoAtspi& n, float espera);
  std::optional<EstadosAtspi> estados(const NodoAtspi& n, float espera);
  std::optional<AtajoMenu> atajo(const NodoAtspi& n, float espera);
  // The first focused element under `n`.
  NodoAtspi enfocado(const NodoAtspi& n, float espera);
  // Performs the element's click, press or activate action (the first one otherwise).
  bool pulsar(const NodoAtspi& n, float espera);

  // An application that let a call time out (hung, stopped) is not asked again for a while:
  // every call to it fails at once meanwhile, so that a hung application costs one wait, not one
  // per key. Said in one log line.
  static constexpr std::chrono::seconds kSilencio{30};
  // The calls sent, for measurements.
  std::uint64_t llamadas() const { return llamadas_; }

 private:
  static constexpr std::size_t kMaximoAplicaciones = 512;
  static constexpr std::size_t kMaximoObjetos = 4096;
  static constexpr std::chrono::seconds kVidaRol{1};
  // A method call on `n`'s object; the reply, or none (and the bus dropped when it broke).
  template <class Anadir>
  MensajeDbus llamar(const NodoAtspi& n, const char* interfaz, const char* metodo, float espera,
                     Anadir anadir);
  MensajeDbus llamar(const NodoAtspi& n, const char* interfaz, const char* metodo, float espera);
  std::optional<std::string> propiedadTexto(const NodoAtspi& n, const char* propiedad,
                                            float espera);
  std::optional<std::vector<NodoAtspi>> referencias(sd_bus_message* m);
  std::int32_t pidDe(const std::string& bus, float espera);
  // Joins the bus the session bus names now, starting it when `arrancar`; whether it did.
  bool conectar(bool arrancar);
  // The bus ended: the connection goes, once, with one log line.
  void perder();
  void alPoderLeerA11y();
  void alPoderLeerSesion();
  static int alCambiarDueno(sd_bus_message* m, void* yo, sd_bus_error* error);

  RegistroSistema& registro_;
  VigiaDescriptores* vigia_ = nullptr;
  std::optional<BusDbus> a11y_;
  std::uint64_t conexion_ = 0;  // counts the connections made; nodes carry theirs
  bool intentado_ = false;      // the first attempt may start the bus; later ones never do
  bool dichoSinSesion_ = false;
  bool conectadoAlgunaVez_ = false;
  bool dichoSinBus_ = false;  // said so in the log; joining again says it came back
  std::optional<std::chrono::steady_clock::time_point> ultimoIntento_;
  std::map<std::string, std::int32_t> pidPorBus_;
  // Applications that let a call time out, by connection name: until when they are not asked.
  std::map<std::string, std::chrono::steady_clock::time_point> silenciadas_;
  std::uint64_t llamadas_ = 0;
  // By connection name and path, with when it was read.
  std::map<std::string, std::pair<RolAX, std::chrono::steady_clock::time_point>> rolPorObjeto_;
  Suscripcion vigiaA11y_;
  // org.a11y.Bus on the session bus, while followed.
  std::optional<BusDbus> sesion_;
  RanuraDbus ranuraDueno_;
  Suscripcion vigiaSesion_;
};

}  // namespace tramola::linux_
