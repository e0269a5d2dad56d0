/*
 * Holds one connection to the system bus, opens it on demand and sends method calls and property
 * reads through it. A request gets its connection from bus(), which falls back to abrir() when
 * there is none. A request that fails goes through revisarTrasFalla(), which drops a connection
 * that is no longer open, so that a later request opens a new one. The watch on the descriptor
 * reaches the same perder() when processing fails between requests. The typed property readers all
 * rest on propiedad() and turn a failure into an empty result.
 */
#include "helper/linux/bus_sistema.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace tramola::helper_linux {

using linux_::BusDbus;
using linux_::ErrorDbus;
using linux_::MensajeDbus;

BusSistema::BusSistema(VigiaDescriptores& vigia, const Reloj& reloj, RegistroSistema& avisos,
                       std::string direccion)
    : descriptores_(vigia), reloj_(reloj), avisos_(avisos), direccion_(std::move(direccion)) {}

BusSistema::~BusSistema() {
  // The watch's callback captures `this`, so it is removed before the members it uses are
  // destroyed.
  vigia_.quitar();
}

bool BusSistema::abrir() {
  double ahora = reloj_.monotonico();
  // Attempts are spaced by their start, whether they succeeded or not. After one at 10.0 s, a
  // request at 11.5 s fails at once without touching the bus, and one at 12.0 s tries again. A
  // connection lost soon after it was opened waits out the same interval.
  if (ultimoIntento_ && ahora - *ultimoIntento_ < kEsperaReintento) return false;
  ultimoIntento_ = ahora;
  std::string error;
  auto b = direccion_.empty() ? BusDbus::abrir(BusDbus::Cual::sistema, error)
                              : BusDbus::abrirDireccion(direccion_, error);
  if (!b) return false;
  // sd-bus takes the limit in microseconds: 1 s becomes 1000000.
  sd_bus_set_method_call_timeout(b->get(), static_cast<std::uint64_t>(kPlazoLlamada * 1e6));
  bus_ = std::move(b);
  // The callback dereferences bus_, so the watch starts only after bus_ is set, and perder()
  // removes it before resetting bus_.
  vigia_ = descriptores_.vigilar(bus_->descriptor(), [this] {
    if (int r = bus_->procesar(); r < 0) perder(r);
  });
  bool reconexion = yaConecto_;
  yaConecto_ = true;
  if (perdido_) {
    perdido_ = false;
    avisos_.escribir("tramola-zevadizi: de nuevo conectado al bus del sistema");
  }
  // Runs once bus_ and the flags are up to date, so requests made inside the callback find the new
  // connection instead of entering abrir() again.
  if (reconexion && alReconectar_) alReconectar_();
  // A request made by the callback may have lost the connection again, so the result is read from
  // bus_ and not assumed true.
  return bus_.has_value();
}

void BusSistema::perder(int r) {
  // A loss already handled has left bus_ empty, so a second report of it does nothing.
  if (!bus_) return;
  vigia_.quitar();
  bus_.reset();
  if (!perdido_) {
    perdido_ = true;
    ErrorDbus e;
    avisos_.escribir("tramola-zevadizi: se perdió la conexión con el bus del sistema (" +
                     e.texto(r) + "); se vuelve a intentar en cada lectura");
  }
}

void BusSistema::revisarTrasFalla(int r) {
  // A call can also fail on a healthy connection, for instance when the service or property does
  // not exist. Only a bus that sd-bus no longer reports as open (0, or a negative error) is
  // dropped.
  if (bus_ && sd_bus_is_open(bus_->get()) <= 0) perder(r);
}

sd_bus* BusSistema::bus() {
  if (!bus_ && !abrir()) return nullptr;
  return bus_ ? bus_->get() : nullptr;
}

std::optional<MensajeDbus> BusSistema::llamar(const char* destino, const char* ruta,
                                              const char* interfaz, const char* metodo,
                                              std::string& error, const char* tipos, ...) {
  sd_bus* b = bus();
  if (!b) {
    error = "sin bus del sistema";
    return std::nullopt;
  }
  ErrorDbus e;
  sd_bus_message* respuesta = nullptr;
  va_list args;
  va_start(args, tipos);
  int r = sd_bus_call_methodv(b, destino, ruta, interfaz, metodo, &e, &respuesta, tipos, args);
  va_end(args);
  MensajeDbus m(respuesta);
  if (r < 0) {
    error = e.texto(r);
    revisarTrasFalla(r);
    return std::nullopt;
  }
  return m;
}

std::optional<MensajeDbus> BusSistema::propiedad(const char* destino, const char* ruta,
                                                 const char* interfaz, const char* nombre,
                                                 const char* tipo) {
  sd_bus* b = bus();
  if (!b) return std::nullopt;
  ErrorDbus e;
  sd_bus_message* respuesta = nullptr;
  // `tipo` is the signature expected inside the property's variant; a value of another type counts
  // as a failure. The reason is not passed on: callers see only an empty result.
  int r = sd_bus_get_property(b, destino, ruta, interfaz, nombre, &e, &respuesta, tipo);
  MensajeDbus m(respuesta);
  if (r < 0) {
    revisarTrasFalla(r);
    return std::nullopt;
  }
  return m;
}

namespace {

// kTipo serves both as the one-letter signature of the request and as the code for reading the
// reply. sd-bus writes the value through an untyped pointer, so T must be exactly the C type it
// uses for that code, such as std::uint64_t for 't'; the compiler cannot catch a mismatch.
template <typename T, char kTipo>
std::optional<T> trivial(BusSistema& bus, const char* destino, const char* ruta,
                         const char* interfaz, const char* nombre) {
  static constexpr char kFirma[] = {kTipo, 0};
  auto m = bus.propiedad(destino, ruta, interfaz, nombre, kFirma);
  if (!m) return std::nullopt;
  T valor{};
  // Zero means that the message holds nothing more to read, so it is treated like an error.
  if (sd_bus_message_read_basic(m->get(), kTipo, &valor) <= 0) return std::nullopt;
  return valor;
}

}  // namespace

std::optional<bool> BusSistema::propiedadBool(const char* destino, const char* ruta,
                                              const char* interfaz, const char* nombre) {
  // sd-bus hands booleans over as int.
  auto v = trivial<int, 'b'>(*this, destino, ruta, interfaz, nombre);
  if (!v) return std::nullopt;
  return *v != 0;
}

std::optional<std::uint64_t> BusSistema::propiedadU64(const char* destino, const char* ruta,
                                                      const char* interfaz, const char* nombre) {
  return trivial<std::uint64_t, 't'>(*this, destino, ruta, interfaz, nombre);
}

std::optional<double> BusSistema::propiedadDouble(const char* destino, const char* ruta,
                                                  const char* interfaz, const char* nombre) {
  return trivial<double, 'd'>(*this, destino, ruta, interfaz, nombre);
}

std::optional<std::string> BusSistema::propiedadTexto(const char* destino, const char* ruta,
                                                      const char* interfaz, const char* nombre) {
  // The text lives in the reply: copied before the reply goes.
  auto m = propiedad(destino, ruta, interfaz, nombre, "s");
  const char* texto = nullptr;
  if (!m || sd_bus_message_read_basic(m->get(), 's', &texto) <= 0 || !texto) return std::nullopt;
  return std::string(texto);
}

// The bus daemon itself answers this question, so asking does not start the service. The error
// text is dropped: false can also mean that the call failed.
bool BusSistema::tieneDueno(const char* nombre) {
  std::string error;
  auto m = llamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "NameHasOwner", error, "s", nombre);
  int tiene = 0;
  return m && sd_bus_message_read(m->get(), "b", &tiene) >= 0 && tiene;
}

}  // namespace tramola::helper_linux
