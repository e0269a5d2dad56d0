#include "backends/linux/atspi/arbol_atspi.h"

// AT-SPI's protocol numbers and names (roles, states, match rules); nothing of libatspi itself.
#include <atspi/atspi-constants.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tramola::linux_ {
namespace {

constexpr const char* kAccesible = ATSPI_DBUS_INTERFACE_ACCESSIBLE;
constexpr const char* kAccion = ATSPI_DBUS_INTERFACE_ACTION;
constexpr const char* kColeccion = ATSPI_DBUS_INTERFACE_COLLECTION;
constexpr const char* kNombreLanzador = "org.a11y.Bus";
// Asking the launcher for the address: it may have to start the bus first.
constexpr std::uint64_t kEsperaDireccion = 10'000'000;

std::uint64_t microsegundos(float segundos) {
  float s = segundos > 0 ? segundos : ArbolAtspi::kEsperaPorOmision;
  return static_cast<std::uint64_t>(std::max(1L, std::lround(s * 1e6)));
}

bool igualesSinMayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

RolAX rolDe(std::uint32_t r) {
  switch (r) {
    case ATSPI_ROLE_APPLICATION:
      return RolAX::aplicacion;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
      return RolAX::marco;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILE_CHOOSER:
      return RolAX::dialogo;
    case ATSPI_ROLE_ALERT:
      return RolAX::alerta;
    case ATSPI_ROLE_PUSH_BUTTON:
      return RolAX::boton;
    case ATSPI_ROLE_MENU_BAR:
      return RolAX::barraMenus;
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
      return RolAX::menu;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      return RolAX::itemMenu;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
      return RolAX::texto;
    case ATSPI_ROLE_COMBO_BOX:
      return RolAX::combo;
    case ATSPI_ROLE_LABEL:
      return RolAX::etiqueta;
    default:
      return RolAX::otro;
  }
}

// Where the accessibility bus can be asked for: its address given by hand, or a session bus.
bool hayDondePreguntar() {
  for (const char* v : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// The accessibility bus' address: $AT_SPI_BUS_ADDRESS, or what its launcher says on the session
// bus, started by the session bus when `arrancar` and nothing owns the launcher's name yet.
std::optional<std::string> direccionDelBus(bool arrancar, std::string& error) {
  if (const char* d = std::getenv("AT_SPI_BUS_ADDRESS"); d && *d) return std::string(d);
  // A connection of its own: the one that follows the launcher's name is served by the loop.
  auto sesion = BusDbus::abrir(BusDbus::Cual::sesion, error);
  if (!sesion) return std::nullopt;
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(sesion->get(), &m, kNombreLanzador, "/org/a11y/bus",
                                         kNombreLanzador, "GetAddress");
  MensajeDbus pedido(m);
  if (r >= 0) r = sd_bus_message_set_auto_start(m, arrancar);
  ErrorDbus e;
  sd_bus_message* respuesta = nullptr;
  if (r >= 0) r = sd_bus_call(sesion->get(), m, kEsperaDireccion, &e, &respuesta);
  MensajeDbus leida(respuesta);
  const char* direccion = nullptr;
  if (r >= 0) r = sd_bus_message_read(respuesta, "s", &direccion);
  if (r < 0) {
    error = e.texto(r);
    return std::nullopt;
  }
  if (!direccion || !*direccion) {
    error = "el lanzador no dio dirección";
    return std::nullopt;
  }
  return std::string(direccion);
}

}  // namespace

std::optional<AtajoMenu> atajoDeCombinacion(const std::string& combinacion) {
  std::string_view s = combinacion;
  // GTK gives "mnemonic;path;accelerator": the accelerator is the last part.
  if (auto p = s.rfind(';'); p != std::string_view::npos) s = s.substr(p + 1);
  if (s.empty()) return std::nullopt;
  bool control = false;
  std::int32_t mods = 0;
  auto modificador = [&](std::string_view m) {
    if (igualesSinMayusculas(m, "control") || igualesSinMayusculas(m, "ctrl") ||
        igualesSinMayusculas(m, "primary")) {
      control = true;
    } else if (igualesSinMayusculas(m, "shift")) {
      mods |= 1;
    } else if (igualesSinMayusculas(m, "alt") || igualesSinMayusculas(m, "mod1")) {
      mods |= 2;
    } else if (igualesSinMayusculas(m, "super") || igualesSinMayusculas(m, "meta") ||
               igualesSinMayusculas(m, "mod4")) {
      mods |= 4;
    } else {
      return false;
    }
    return true;
  };
  while (s.starts_with('<')) {
    auto fin = s.find('>');
    if (fin == std::string_view::npos || !modificador(s.substr(1, fin - 1))) return std::nullopt;
    s.remove_prefix(fin + 1);
  }
  // "Ctrl+Shift+R", as some toolkits write it; a lone "+" is the key itself.
  for (auto p = s.find('+'); p != std::string_view::npos && p + 1 < s.size(); p = s.find('+')) {
    if (!modificador(s.substr(0, p))) return std::nullopt;
    s.remove_prefix(p + 1);
  }
  if (s.empty()) return std::nullopt;
  std::string caracter(s);
  if (caracter.size() == 1) {
    caracter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caracter[0])));
  }
  if (!control) mods |= 8;
  return AtajoMenu{caracter, mods};
}

ArbolAtspi::~ArbolAtspi() {
  vigiaSesion_.quitar();
  ranuraDueno_.reset();
  vigiaA11y_.quitar();
}

void ArbolAtspi::seguir(VigiaDescriptores& vigia) {
  vigia_ = &vigia;
  if (a11y_) vigiaA11y_ = vigia.vigilar(a11y_->descriptor(), [this] { alPoderLeerA11y(); });
  std::string error;
  // A bus given by hand is not the launcher's: only its connection says when it ends.
  const char* aMano = std::getenv("AT_SPI_BUS_ADDRESS");
  std::optional<BusDbus> sesion;
  if (!(aMano && *aMano) && hayDondePreguntar())
    sesion = BusDbus::abrir(BusDbus::Cual::sesion, error);
  if (sesion) {
    sd_bus_slot* ranura = nullptr;
    int r = sd_bus_add_match(sesion->get(), &ranura,
                             "type='signal',sender='org.freedesktop.DBus',"
                             "path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
                             "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                             &ArbolAtspi::alCambiarDueno, this);
    if (r < 0) {
      ErrorDbus e;
      registro_.escribir("Tramola: no se puede seguir el bus de accesibilidad (" + e.texto(r) +
                         "); si se cierra, Esc vuelve a cerrar carteles recién al usarlo");
    } else {
      sesion_ = std::move(*sesion);
      ranuraDueno_.reset(ranura);
      vigiaSesion_ = vigia.vigilar(sesion_->descriptor(), [this] { alPoderLeerSesion(); });
      // The subscription may still be queued.
      alPoderLeerSesion();
    }
  }
  // Joined now rather than on the first Esc, which is read inside the key path.
  if (!a11y_ && !intentado_) disponible();
}

bool ArbolAtspi::disponible() {
  if (a11y_) return true;
  if (!hayDondePreguntar()) {
    // libatspi's way would be a session bus of its own through X: not Tramola's to start.
    if (!dichoSinSesion_) {
      registro_.escribir(
          "Tramola: sin bus de sesión no se puede leer la accesibilidad de las aplicaciones; "
          "Esc no va a cerrar carteles (iniciá la sesión con dbus, p. ej. dbus-run-session)");
      dichoSinSesion_ = true;
    }
    return false;
  }
  if (ultimoIntento_ && std::chrono::steady_clock::now() - *ultimoIntento_ < kReintento) {
    return false;
  }
  // Only the first attempt starts the bus: one that ended comes back with the desktop's next
  // application, and asking is then no more than a question to the session bus.
  return conectar(!intentado_);
}

bool ArbolAtspi::conectar(bool arrancar) {
  intentado_ = true;
  ultimoIntento_ = std::chrono::steady_clock::now();
  std::string error;
  auto direccion = direccionDelBus(arrancar, error);
  std::optional<BusDbus> bus;
  if (direccion) bus = BusDbus::abrirDireccion(*direccion, error);
  if (!bus) {
    if (!dichoSinBus_) {
      registro_.escribir("Tramola: no se llega al bus de accesibilidad (" + error +
                         "); Esc no va a cerrar carteles hasta que arranque (lo arranca "
                         "at-spi-bus-launcher, o la próxima aplicación con accesibilidad)");
      dichoSinBus_ = true;
    }
    return false;
  }
  a11y_ = std::move(*bus);
  ++conexion_;
  pidPorBus_.clear();
  rolPorObjeto_.clear();
  if (vigia_) vigiaA11y_ = vigia_->vigilar(a11y_->descriptor(), [this] { alPoderLeerA11y(); });
  if (dichoSinBus_) {
    registro_.escribir(conectadoAlgunaVez_
                           ? "Tramola: volvió el bus de accesibilidad; Esc vuelve a cerrar carteles"
                           : "Tramola: arrancó el bus de accesibilidad; Esc ya cierra carteles");
    dichoSinBus_ = false;
  }
  conectadoAlgunaVez_ = true;
  return true;
}

void ArbolAtspi::perder() {
  if (!a11y_) return;
  // The watch goes before the descriptor it watches.
  vigiaA11y_.quitar();
  a11y_.reset();
  pidPorBus_.clear();
  rolPorObjeto_.clear();
  // A bus that ended may be back already: the next use asks at once.
  ultimoIntento_.reset();
  if (!dichoSinBus_) {
    registro_.escribir(
        "Tramola: se cerró el bus de accesibilidad; Esc no va a cerrar carteles hasta que vuelva "
        "(lo arranca la próxima aplicación con accesibilidad, o at-spi-bus-launcher)");
    dichoSinBus_ = true;
  }
}

void ArbolAtspi::alPoderLeerA11y() {
  // Nothing is asked of this connection but replies; what it reads ready for is its end.
  if (a11y_ && a11y_->procesar() < 0) perder();
}

void ArbolAtspi::alPoderLeerSesion() {
  if (!sesion_ || sesion_->procesar() >= 0) return;
  registro_.escribir(
      "Tramola: se cortó la conexión con el bus de sesión; si el bus de accesibilidad se "
      "cierra, Esc vuelve a cerrar carteles recién al usarlo");
  vigiaSesion_.quitar();
  ranuraDueno_.reset();
  sesion_.reset();
}

int ArbolAtspi::alCambiarDueno(sd_bus_message* m, void* yo, sd_bus_error*) {
  const char *nombre = nullptr, *antes = nullptr, *ahora = nullptr;
  if (sd_bus_message_read(m, "sss", &nombre, &antes, &ahora) < 0 ||
      std::string_view(nombre) != kNombreLanzador) {
    return 0;
  }
  auto* a = static_cast<ArbolAtspi*>(yo);
  // A launcher that goes takes its bus with it; a new one has a new bus.
  if (*antes) a->perder();
  if (*ahora && !a->a11y_) a->conectar(false);
  return 0;
}

template <class Anadir>
MensajeDbus ArbolAtspi::llamar(const NodoAtspi& n, const char* interfaz, const char* metodo,
                               float espera, Anadir anadir) {
  // An object of a bus that ended is nothing on the one that followed it.
  if (!n || !a11y_ || n.conexion() != conexion_) return nullptr;
  const auto ahora = std::chrono::steady_clock::now();
  if (auto s = silenciadas_.find(n.bus()); s != silenciadas_.end()) {
    if (ahora < s->second) return nullptr;
    silenciadas_.erase(s);
  }
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(a11y_->get(), &m, n.bus().c_str(), n.ruta().c_str(),
                                         interfaz, metodo);
  MensajeDbus pedido(m);
  if (r >= 0) r = anadir(m);
  ErrorDbus e;
  sd_bus_message* respuesta = nullptr;
  if (r >= 0) {
    ++llamadas_;
    r = sd_bus_call(a11y_->get(), m, microsegundos(espera), &e, &respuesta);
  }
  MensajeDbus leida(respuesta);
  if (r < 0) {
    if (sd_bus_is_open(a11y_->get()) <= 0) {
      perder();
    } else if (r == -ETIMEDOUT && n.bus() != ATSPI_DBUS_NAME_REGISTRY) {
      silenciadas_[n.bus()] = ahora + kSilencio;
      auto pid = pidPorBus_.find(n.bus());
      registro_.escribir(
          "Tramola: una aplicación (" +
          (pid != pidPorBus_.end() ? "proceso " + std::to_string(pid->second) : n.bus()) +
          ") no contestó a tiempo por la accesibilidad; Tramola no le pregunta nada por " +
          std::to_string(kSilencio.count()) + " s (Esc no cierra sus carteles mientras tanto)");
    }
    return nullptr;
  }
  return leida;
}

MensajeDbus ArbolAtspi::llamar(const NodoAtspi& n, const char* interfaz, const char* metodo,
                               float espera) {
  return llamar(n, interfaz, metodo, espera, [](sd_bus_message*) { return 0; });
}

std::optional<std::vector<NodoAtspi>> ArbolAtspi::referencias(sd_bus_message* m) {
  if (!m || sd_bus_message_enter_container(m, 'a', "(so)") < 0) return std::nullopt;
  std::vector<NodoAtspi> r;
  const char *bus = nullptr, *ruta = nullptr;
  int leido = 0;
  while ((leido = sd_bus_message_read(m, "(so)", &bus, &ruta)) > 0) {
    // A child that vanished while the list was made is left out.
    if (*bus && std::string_view(ruta) != ATSPI_DBUS_PATH_NULL) {
      r.emplace_back(conexion_, bus, ruta);
    }
  }
  if (leido < 0) return std::nullopt;
  return r;
}

std::optional<std::string> ArbolAtspi::propiedadTexto(const NodoAtspi& n, const char* propiedad,
                                                      float espera) {
  auto m = llamar(n, "org.freedesktop.DBus.Properties", "Get", espera, [&](sd_bus_message* p) {
    return sd_bus_message_append(p, "ss", kAccesible, propiedad);
  });
  const char* s = nullptr;
  if (!m || sd_bus_message_read(m.get(), "v", "s", &s) < 0 || !s) return std::nullopt;
  return std::string(s);
}

NodoAtspi ArbolAtspi::aplicacion(std::int32_t pid, float espera) {
  if (pid <= 0 || !disponible()) return {};
  NodoAtspi escritorio(conexion_, ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT);
  auto apps = hijos(escritorio, espera);
  if (!apps) return {};
  for (auto& app : *apps) {
    if (pidDe(app.bus(), espera) == pid) return app;
  }
  return {};
}

std::int32_t ArbolAtspi::pidDe(const std::string& bus, float espera) {
  // A connection's process never changes, and asking it is a message to the bus for each
  // application on the desktop: kept by the connection's unique name, for this bus only.
  if (auto it = pidPorBus_.find(bus); it != pidPorBus_.end()) return it->second;
  NodoAtspi daemon(conexion_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  auto m = llamar(daemon, "org.freedesktop.DBus", "GetConnectionUnixProcessID", espera,
                  [&](sd_bus_message* p) { return sd_bus_message_append(p, "s", bus.c_str()); });
  std::uint32_t pid = 0;
  if (!m || sd_bus_message_read(m.get(), "u", &pid) < 0) return 0;
  // Names of connections that closed are never used again; the map only has to stay small.
  if (pidPorBus_.size() >= kMaximoAplicaciones) pidPorBus_.clear();
  pidPorBus_.emplace(bus, static_cast<std::int32_t>(pid));
  return static_cast<std::int32_t>(pid);
}

std::optional<std::vector<NodoAtspi>> ArbolAtspi::hijos(const NodoAtspi& n, float espera) {
  auto m = llamar(n, kAccesible, "GetChildren", espera);
  return referencias(m.get());
}

std::optional<RolAX> ArbolAtspi::rol(const NodoAtspi& n, float espera) {
  // A search asks an element's role and then, listing its children, again: kept a moment, not
  // longer, since a toolkit may give a freed object's path to a new one.
  auto ahora = std::chrono::steady_clock::now();
  std::string clave = n.bus() + n.ruta();
  if (n.conexion() == conexion_) {
    auto it = rolPorObjeto_.find(clave);
    if (it != rolPorObjeto_.end() && ahora - it->second.second < kVidaRol) return it->second.first;
  }
  auto m = llamar(n, kAccesible, "GetRole", espera);
  std::uint32_t r = 0;
  if (!m || sd_bus_message_read(m.get(), "u", &r) < 0) return std::nullopt;
  if (rolPorObjeto_.size() >= kMaximoObjetos) rolPorObjeto_.clear();
  rolPorObjeto_.insert_or_assign(std::move(clave), std::pair{rolDe(r), ahora});
  return rolDe(r);
}

std::optional<std::string> ArbolAtspi::nombre(const NodoAtspi& n, float espera) {
  return propiedadTexto(n, "Name", espera);
}

std::optional<std::string> ArbolAtspi::identificador(const NodoAtspi& n, float espera) {
  auto id = propiedadTexto(n, "AccessibleId", espera);
  if (!id || id->empty()) return std::nullopt;
  return id;
}

std::optional<EstadosAtspi> ArbolAtspi::estados(const NodoAtspi& n, float espera) {
  auto m = llamar(n, kAccesible, "GetState", espera);
  const void* datos = nullptr;
  std::size_t tamano = 0;
  if (!m || sd_bus_message_read_array(m.get(), 'u', &datos, &tamano) < 0) return std::nullopt;
  // Two 32-bit words: the state numbered k is bit k of the pair, low word first.
  std::uint32_t palabras[2] = {0, 0};
  const auto* p = static_cast<const std::uint32_t*>(datos);
  for (std::size_t i = 0; i < 2 && i < tamano / sizeof(std::uint32_t); ++i) palabras[i] = p[i];
  auto hay = [&](AtspiStateType e) {
    auto k = static_cast<unsigned>(e);
    return k < 64 && (palabras[k / 32] >> (k % 32) & 1u) != 0;
  };
  if (hay(ATSPI_STATE_DEFUNCT)) return std::nullopt;
  return EstadosAtspi{
      .habilitado = hay(ATSPI_STATE_ENABLED) || hay(ATSPI_STATE_SENSITIVE),
      .enfocado = hay(ATSPI_STATE_FOCUSED),
      .activo = hay(ATSPI_STATE_ACTIVE),
      .modal = hay(ATSPI_STATE_MODAL),
      .multilinea = hay(ATSPI_STATE_MULTI_LINE),
  };
}

std::optional<AtajoMenu> ArbolAtspi::atajo(const NodoAtspi& n, float espera) {
  auto m = llamar(n, kAccion, "GetKeyBinding", espera,
                  [](sd_bus_message* p) { return sd_bus_message_append(p, "i", 0); });
  const char* c = nullptr;
  if (!m || sd_bus_message_read(m.get(), "s", &c) < 0 || !c) return std::nullopt;
  return atajoDeCombinacion(c);
}

NodoAtspi ArbolAtspi::enfocado(const NodoAtspi& n, float espera) {
  // A match rule: the focused state, anything else (every other criterion empty), in the tree's
  // order, the first one found.
  constexpr std::int32_t kTodo = ATSPI_Collection_MATCH_ALL;
  const auto foco = static_cast<std::int32_t>(1u << ATSPI_STATE_FOCUSED);
  auto m = llamar(n, kColeccion, "GetMatches", espera, [&](sd_bus_message* p) {
    return sd_bus_message_append(
        p, "(aiia{ss}iaiiasib)uib", 2, foco, 0, kTodo, 0, kTodo, 4, 0, 0, 0, 0, kTodo, 0, kTodo, 0,
        static_cast<std::uint32_t>(ATSPI_Collection_SORT_ORDER_CANONICAL), 1, 1);
  });
  auto hallados = referencias(m.get());
  if (!hallados || hallados->empty()) return {};
  return std::move(hallados->front());
}

bool ArbolAtspi::pulsar(const NodoAtspi& n, float espera) {
  auto m = llamar(n, kAccion, "GetActions", espera);
  if (!m || sd_bus_message_enter_container(m.get(), 'a', "(sss)") < 0) return false;
  std::int32_t cuantas = 0, elegida = -1;
  const char *nombre = nullptr, *descripcion = nullptr, *combinacion = nullptr;
  int leido = 0;
  while ((leido = sd_bus_message_read(m.get(), "(sss)", &nombre, &descripcion, &combinacion)) > 0) {
    std::string_view a = nombre ? nombre : "";
    if (elegida < 0 && (igualesSinMayusculas(a, "click") || igualesSinMayusculas(a, "press") ||
                        igualesSinMayusculas(a, "activate"))) {
      elegida = cuantas;
    }
    ++cuantas;
  }
  if (leido < 0 || cuantas == 0) return false;
  auto hecho = llamar(n, kAccion, "DoAction", espera, [&](sd_bus_message* p) {
    return sd_bus_message_append(p, "i", std::max(elegida, 0));
  });
  int ok = 0;
  return hecho && sd_bus_message_read(hecho.get(), "b", &ok) >= 0 && ok;
}

}  // namespace tramola::linux_
