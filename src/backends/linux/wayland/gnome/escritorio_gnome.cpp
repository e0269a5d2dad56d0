/*
 * Drives GNOME Shell over the session bus: window verbs, monitors, clipboard and overview go as
 * method calls to an extension, whose signals keep `frente_` current. Construction adds the signal
 * matches, reads the extension's state and then joins it through unirse(); conectar() afterwards
 * serves the bus from the run loop. The verbs go through llamar(), which also dispatches signals
 * that queued up while it waited, so listeners can run inside a call. `dueno_` holds the bus name
 * of the extension's connection, and both the calls and the check on incoming signals rely on it.
 */
#include "backends/linux/wayland/gnome/escritorio_gnome.h"

#include <charconv>
#include <cstring>
#include <utility>

#include "backends/linux/objeto_contado_linux.h"

namespace tramola::linux_ {

namespace {

constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kRutaShell = "/org/gnome/Shell";
constexpr const char* kExtensiones = "org.gnome.Shell.Extensions";

// A window handed out by alFrente(): its number is what every verb names it by.
class VentanaGnome final : public ObjetoContadoLinux {
 public:
  VentanaGnome(std::shared_ptr<int> vivas, std::uint32_t numero, std::string titulo)
      : ObjetoContadoLinux(std::move(vivas)), numero(numero), titulo(std::move(titulo)) {}
  // A snapshot: number and title stay as they were when the window was handed out, whatever gets
  // the keyboard later.
  const std::uint32_t numero;
  const std::string titulo;
};

// One window as the extension sends it: "(sisubb)".
std::optional<FrenteWayland> leerVentana(sd_bus_message* m) {
  // The strings are read as pointers into the message and copied below, since the result may
  // outlive it. D-Bus booleans are read into ints, not bools.
  const char* app = nullptr;
  const char* titulo = nullptr;
  FrenteWayland f;
  int dialogo = 0, modal = 0;
  if (sd_bus_message_read(m, "(sisubb)", &app, &f.pid, &titulo, &f.numero, &dialogo, &modal) < 0)
    return std::nullopt;
  // Number 0 stands for no window: as a reply or signal it clears the front window, and in a list
  // it ends the search in titulo().
  if (f.numero == 0) return std::nullopt;
  f.appId = app;
  f.titulo = titulo;
  f.dialogo = dialogo != 0;
  f.modal = modal != 0;
  return f;
}

std::optional<Rect> leerRect(sd_bus_message* m) {
  std::int32_t x = 0, y = 0, ancho = 0, alto = 0;
  if (sd_bus_message_read(m, "(iiii)", &x, &y, &ancho, &alto) < 0) return std::nullopt;
  return Rect{double(x), double(y), double(ancho), double(alto)};
}

int agregarRect(sd_bus_message* m, const Rect& r) {
  // The casts drop the fraction toward zero: 10.7 goes out as 10 and -10.7 as -10.
  return sd_bus_message_append(m, "(iiii)", static_cast<std::int32_t>(r.x),
                               static_cast<std::int32_t>(r.y), static_cast<std::int32_t>(r.ancho),
                               static_cast<std::int32_t>(r.alto));
}

// The "state" entry of an a{sv} from GetExtensionInfo; none when the dictionary lacks it (an
// unknown UUID gives an empty one).
std::optional<double> numeroDeEstado(sd_bus_message* m) {
  std::optional<double> r;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return r;
  // Entering gives 0 at the end of the array and a negative number on error; both end the loop
  // with whatever was found.
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* clave = nullptr;
    if (sd_bus_message_read(m, "s", &clave) < 0) break;
    if (std::strcmp(clave, "state") == 0) {
      double d = 0;
      // The value is a variant that must hold a double; another type leaves the result empty.
      if (sd_bus_message_read(m, "v", "d", &d) >= 0) r = d;
    } else {
      // The unread value has to be consumed, or the entry cannot be left and the next one cannot
      // be entered.
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  return r;
}

}  // namespace

const char* uuidParaGnome(std::string_view version) {
  int mayor = 0;
  // Parsing stops at the first character that is not a digit: "46.2" gives 46 and so kUuidGnome45,
  // "3.38" gives 3 and so kUuidGnome43. Text without a leading number leaves 0, which also takes
  // kUuidGnome43.
  std::from_chars(version.data(), version.data() + version.size(), mayor);
  return mayor >= 45 ? kUuidGnome45 : kUuidGnome43;
}

EstadoExtension estadoDeNumero(std::optional<double> numero) {
  // leerEstado() deals with a failed call itself, so a missing number here means a reply without a
  // usable state.
  if (!numero) return EstadoExtension::noInstalada;
  // GNOME Shell's ExtensionState: 1 enabled, 2 disabled (also "inactive"), 3 error, 4 out of date,
  // 6 initialised (loaded, never enabled), 7 and 8 on the way.
  switch (static_cast<int>(*numero)) {
    case 1:
      return EstadoExtension::activa;
    case 2:
    case 6:
    case 7:
      return EstadoExtension::desactivada;
    case 3:
      return EstadoExtension::fallo;
    case 4:
      return EstadoExtension::desactualizada;
    case 99:
      return EstadoExtension::noInstalada;
    default:
      return EstadoExtension::desconocido;
  }
}

std::optional<std::string> lineaImpedimentoGnome(EstadoExtension estado, bool responde,
                                                 const std::string& uuid,
                                                 const std::string& rechazo) {
  // The order matters: a refusal wins even over an extension that answers, an answer silences
  // whatever state was last read, and only then does the state pick the line.
  if (!rechazo.empty()) {
    return "La extensión de Tramola para GNOME Shell no reconoce a este programa (" + rechazo +
           "): usá el tramola instalado por el paquete";
  }
  if (responde) return std::nullopt;
  switch (estado) {
    case EstadoExtension::desactivada:
      return "La extensión de Tramola para GNOME Shell está desactivada: activala con "
             "gnome-extensions enable " +
             uuid;
    case EstadoExtension::noInstalada:
      return "Falta la extensión de Tramola para GNOME Shell (" + uuid +
             "): reinstalá el paquete de Tramola y volvé a entrar a la sesión";
    case EstadoExtension::fallo:
      return "La extensión de Tramola para GNOME Shell falló al arrancar: journalctl --user -b "
             "/usr/bin/gnome-shell dice por qué; después, gnome-extensions enable " +
             uuid;
    case EstadoExtension::desactualizada:
      return "La extensión de Tramola (" + uuid +
             ") no es para esta versión de GNOME Shell: instalá el paquete de Tramola de esta "
             "versión";
    case EstadoExtension::todasApagadas:
      return "Las extensiones de GNOME Shell están apagadas: prendelas con gsettings set "
             "org.gnome.shell disable-user-extensions false";
    // An extension reported active that still does not answer gets the advice below to turn it off
    // and on, as does one whose state is not known.
    case EstadoExtension::activa:
    case EstadoExtension::desconocido:
      break;
  }
  return "La extensión de Tramola para GNOME Shell no responde: desactivala y activala con "
         "gnome-extensions disable " +
         uuid + " && gnome-extensions enable " + uuid;
}

EscritorioGnome::EscritorioGnome(BusDbus bus, RegistroSistema& registro,
                                 const std::string& shellVersion)
    : bus_(std::move(bus)), registro_(registro), uuid_(uuidParaGnome(shellVersion)) {
  // Every call of this connection is bounded, the extension's and the Shell's alike.
  sd_bus_set_method_call_timeout(bus_.get(), kPlazoLlamada);
  // The matches go in before the first question is asked, so that a change happening right after
  // an answer is not missed; its signal waits in the connection's queue.
  sd_bus_slot* ranura = nullptr;
  // Sent to this connection alone; its sender is checked against the name's owner.
  if (sd_bus_match_signal(bus_.get(), &ranura, nullptr, kRutaExtension, kInterfazExtension,
                          "FrenteCambiado", &EscritorioGnome::alFrenteCambiado, this) >= 0)
    ranuraFrente_.reset(ranura);
  // `arg0` narrows the bus' signal to the extension's name; without it, each name that comes or
  // goes on the session bus would call alCambiarDueno().
  const std::string reglaDueno =
      std::string(
          "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
          "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
      kNombreExtension + "'";
  if (sd_bus_add_match(bus_.get(), &ranura, reglaDueno.c_str(), &EscritorioGnome::alCambiarDueno,
                       this) >= 0)
    ranuraDueno_.reset(ranura);
  if (sd_bus_match_signal(bus_.get(), &ranura, kShell, kRutaShell, kExtensiones,
                          "ExtensionStateChanged", &EscritorioGnome::alCambiarEstado, this) >= 0)
    ranuraEstado_.reset(ranura);
  // unirse() goes last: when the extension's name has an owner, it replaces the state just read
  // with activa.
  leerEstado();
  unirse();
}

EscritorioGnome::~EscritorioGnome() {
  // The watcher's callback and the three slots hold `this`, so they are taken down before the
  // members they use go away.
  vigia_.quitar();
  ranuraFrente_.reset();
  ranuraDueno_.reset();
  ranuraEstado_.reset();
}

void EscritorioGnome::conectar(VigiaDescriptores& vigia) {
  vigia_ = vigia.vigilar(bus_.descriptor(), [this] {
    // Marks a dispatch as under way, so that a listener calling llamar() from here does not start
    // another one inside it.
    despachando_ = true;
    if (bus_.procesar() < 0 && !std::exchange(avisadoFallo_, true)) {
      registro_.escribir(
          "Tramola: se cortó la conexión con el bus de sesión; la ventana al "
          "frente de GNOME queda sin seguir hasta volver a abrir Tramola");
      vigia_.quitar();
    }
    despachando_ = false;
  });
  // What came in before, or inside the calls made so far, waits in the connection's queue.
  despacharPendiente();
}

void EscritorioGnome::despacharPendiente() {
  // Reached from inside a handler that makes a call; the queue is then left to the dispatch
  // already running.
  if (despachando_) return;
  despachando_ = true;
  bus_.procesar();
  despachando_ = false;
}

Suscripcion EscritorioGnome::alCambiarFrente(std::function<void()> f) {
  // Ids grow and are not handed out twice, so a handle erases only its own listener. The handle
  // keeps a bare pointer to this adapter and must be dropped before it goes.
  const int id = siguienteOyente_++;
  oyentes_.emplace(id, std::move(f));
  return Suscripcion([this, id] { oyentes_.erase(id); });
}

void EscritorioGnome::fijarFrente(std::optional<FrenteWayland> f) {
  // All fields are compared: a new title in the same window counts as a change, while a repeated
  // notice wakes nobody.
  if (f == frente_) return;
  frente_ = std::move(f);
  // A copy: a listener may drop its own subscription, or another's.
  auto oyentes = oyentes_;
  for (auto& [id, oyente] : oyentes) {
    // Checked against the live map: with listeners 1 and 2, if 1 drops 2, the copy still holds 2
    // but it is not called.
    if (oyentes_.contains(id)) oyente();
  }
}

int EscritorioGnome::alFrenteCambiado(sd_bus_message* m, void* yo, sd_bus_error* /*e*/) {
  auto* self = static_cast<EscritorioGnome*>(yo);
  const char* remitente = sd_bus_message_get_sender(m);
  // Anyone on the bus may send a signal to Tramola: only the extension's count.
  if (self->dueno_.empty() || !remitente || self->dueno_ != remitente) return 0;
  self->fijarFrente(leerVentana(m));
  return 0;
}

int EscritorioGnome::alCambiarDueno(sd_bus_message* m, void* yo, sd_bus_error* /*e*/) {
  auto* self = static_cast<EscritorioGnome*>(yo);
  const char* nombre = nullptr;
  const char* antes = nullptr;
  const char* ahora = nullptr;
  if (sd_bus_message_read(m, "sss", &nombre, &antes, &ahora) < 0) return 0;
  // An empty new owner means the name was given up, so the front window is forgotten and the Shell
  // is asked for the extension's state. Any other owner is joined afresh, even when it replaces
  // one directly, because signals are accepted from the current owner alone.
  self->dueno_ = ahora;
  // A refusal belonged to the previous owner; the next one decides again.
  self->rechazo_.clear();
  if (self->dueno_.empty()) {
    self->fijarFrente(std::nullopt);
    self->leerEstado();
    return 0;
  }
  self->estado_ = EstadoExtension::activa;
  self->unirse();
  return 0;
}

int EscritorioGnome::alCambiarEstado(sd_bus_message* m, void* yo, sd_bus_error* /*e*/) {
  auto* self = static_cast<EscritorioGnome*>(yo);
  const char* uuid = nullptr;
  // The Shell sends this signal for its other extensions too; those are ignored by UUID.
  if (sd_bus_message_read(m, "s", &uuid) < 0 || self->uuid_ != uuid) return 0;
  // Read again rather than from the signal: whether every extension is off is asked apart.
  self->leerEstado();
  return 0;
}

void EscritorioGnome::leerEstado() {
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  int r = sd_bus_call_method(bus_.get(), kShell, kRutaShell, kExtensiones, "GetExtensionInfo",
                             &error, &respuesta, "s", uuid_.c_str());
  MensajeDbus m(respuesta);
  estado_ = r < 0 ? EstadoExtension::desconocido : estadoDeNumero(numeroDeEstado(m.get()));
  // An active extension needs no further explanation, and a missing one is not mended by turning
  // extensions on, so the general switch is asked about only in the other states.
  if (estado_ == EstadoExtension::activa || estado_ == EstadoExtension::noInstalada) return;
  // Starts at 1 so that a failed property read leaves the state as it was.
  int todas = 1;
  ErrorDbus errorTodas;
  if (sd_bus_get_property_trivial(bus_.get(), kShell, kRutaShell, kExtensiones,
                                  "UserExtensionsEnabled", &errorTodas, 'b', &todas) >= 0 &&
      !todas)
    estado_ = EstadoExtension::todasApagadas;
}

// Asks for the front window, which also makes the extension send this connection every change
// from now on.
void EscritorioGnome::unirse() {
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  // Resolves the well-known name to its owner's unique one (of the form ":1.42"). Signals carry
  // the unique name as their sender, so alFrenteCambiado() can compare only against that.
  int r = sd_bus_call_method(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner", &error, &respuesta, "s",
                             kNombreExtension);
  MensajeDbus dueno(respuesta);
  const char* nombre = nullptr;
  if (r < 0 || sd_bus_message_read(dueno.get(), "s", &nombre) < 0) {
    // No owner is the ordinary case of an extension that is not running: nothing is logged, and
    // `estado_` keeps what was read before.
    dueno_.clear();
    return;
  }
  dueno_ = nombre;
  estado_ = EstadoExtension::activa;
  ErrorDbus errorFrente;
  // `dueno` already holds the first reply, so the pointer is cleared; otherwise a call that failed
  // without setting it could leave `m` holding the same message.
  respuesta = nullptr;
  r = sd_bus_call_method(bus_.get(), dueno_.c_str(), kRutaExtension, kInterfazExtension, "Frente",
                         &errorFrente, &respuesta, "");
  MensajeDbus m(respuesta);
  if (r < 0) {
    const sd_bus_error* e = &errorFrente;
    // Access denied is kept in `rechazo_`, which impedimento() then shows; other errors are only
    // logged. The owner stays set in both cases.
    if (sd_bus_error_has_name(e, SD_BUS_ERROR_ACCESS_DENIED)) {
      rechazo_ = errorFrente.texto(r);
      // Passing false for `responde` guarantees a line, so there is always something to
      // dereference.
      registro_.escribir("Tramola: " + *lineaImpedimentoGnome(estado_, false, uuid_, rechazo_));
    } else {
      registro_.escribir(
          "Tramola: la extensión de GNOME Shell no dijo qué ventana está al frente: " +
          errorFrente.texto(r));
    }
    return;
  }
  rechazo_.clear();
  fijarFrente(leerVentana(m.get()));
}

MensajeDbus EscritorioGnome::llamar(const char* metodo,
                                    const std::function<int(sd_bus_message*)>& argumentos) {
  // Null without a log line here, since impedimento() already explains a silent extension;
  // failures further down are logged.
  if (!responde()) return nullptr;
  sd_bus_message* pedido = nullptr;
  int r = sd_bus_message_new_method_call(bus_.get(), &pedido, dueno_.c_str(), kRutaExtension,
                                         kInterfazExtension, metodo);
  MensajeDbus p(pedido);
  // Each step runs only if the one before gave no error, so a half-built request is not sent and
  // its error reaches the log below.
  if (r >= 0 && argumentos) r = argumentos(pedido);
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  if (r >= 0) r = sd_bus_call(bus_.get(), pedido, kPlazoLlamada, &error, &respuesta);
  MensajeDbus m(respuesta);
  // Signals that came in meanwhile wait in the queue, where the descriptor no longer says so.
  despacharPendiente();
  if (r < 0) {
    registro_.escribir(std::string("Tramola: la extensión de GNOME Shell no hizo ") + metodo +
                       ": " + error.texto(r));
    return nullptr;
  }
  return m;
}

std::uint32_t EscritorioGnome::numeroDe(const Ventana& v) {
  // A window whose object is null or not a VentanaGnome gives 0, which the verbs turn into failure
  // without calling the extension.
  auto* g = dynamic_cast<VentanaGnome*>(v.objeto());
  return g ? g->numero : 0;
}

bool EscritorioGnome::verboDeVentana(const char* metodo, const Ventana& v,
                                     const std::function<int(sd_bus_message*)>& mas) {
  // Taken before the call: signals dispatched inside llamar() may change the front window, yet the
  // verb still names the one it was given.
  const std::uint32_t numero = numeroDe(v);
  if (numero == 0) return false;
  auto m = llamar(metodo, [&](sd_bus_message* p) {
    int r = sd_bus_message_append(p, "u", numero);
    // The window's number goes first, then whatever `mas` adds: FijarMarco sends "u(iiii)",
    // Minimizar just "u".
    return r >= 0 && mas ? mas(p) : r;
  });
  int hecho = 0;
  // True only when the call went through and the extension answered true; an answer of false is
  // not logged.
  return m && sd_bus_message_read(m.get(), "b", &hecho) >= 0 && hecho;
}

VentanaAlFrente EscritorioGnome::alFrente() {
  VentanaAlFrente r;
  if (!frente_) return r;
  r.ventana = Ventana::adoptar(new VentanaGnome(vivas_, frente_->numero, frente_->titulo));
  r.pid = frente_->pid;
  r.numero = frente_->numero;
  r.dialogo = frente_->dialogo;
  r.modal = frente_->modal;
  return r;
}

std::optional<std::string> EscritorioGnome::titulo(const Ventana& v) {
  const std::uint32_t numero = numeroDe(v);
  if (numero == 0) return std::nullopt;
  // Signals keep the front window's title current, so only another window costs a call and a
  // search through the whole list.
  if (frente_ && frente_->numero == numero) return frente_->titulo;
  auto m = llamar("Ventanas");
  if (!m || sd_bus_message_enter_container(m.get(), 'a', "(sisubb)") < 0) return std::nullopt;
  while (auto w = leerVentana(m.get())) {
    if (w->numero == numero) return w->titulo;
  }
  return std::nullopt;
}

std::optional<Rect> EscritorioGnome::marco(const Ventana& v) {
  const std::uint32_t numero = numeroDe(v);
  if (numero == 0) return std::nullopt;
  auto m =
      llamar("Marco", [&](sd_bus_message* p) { return sd_bus_message_append(p, "u", numero); });
  int hay = 0;
  // The flag precedes the rectangle in the reply and must be read first, as sd-bus reads in order;
  // when it is false the rectangle is ignored.
  if (!m || sd_bus_message_read(m.get(), "b", &hay) < 0 || !hay) return std::nullopt;
  return leerRect(m.get());
}

bool EscritorioGnome::fijarMarco(const Ventana& v, const Rect& marco) {
  return verboDeVentana("FijarMarco", v, [&](sd_bus_message* p) { return agregarRect(p, marco); });
}

bool EscritorioGnome::minimizar(const Ventana& v) {
  return verboDeVentana("Minimizar", v);
}

bool EscritorioGnome::fijarPantallaCompleta(const Ventana& v, bool si) {
  return verboDeVentana("PantallaCompleta", v, [&](sd_bus_message* p) {
    return sd_bus_message_append(p, "b", static_cast<int>(si));
  });
}

bool EscritorioGnome::llenar(const Ventana& v) {
  return verboDeVentana("Llenar", v);
}

bool EscritorioGnome::restaurar(const Ventana& v) {
  return verboDeVentana("Restaurar", v);
}

std::vector<Pantalla> EscritorioGnome::pantallas() const {
  std::vector<Pantalla> r;
  // llamar() may dispatch signals and change the front window, so it is not const and needs the
  // cast. Asking for the monitors can therefore run front-change listeners.
  auto m = const_cast<EscritorioGnome*>(this)->llamar("Pantallas");
  if (!m || sd_bus_message_enter_container(m.get(), 'a', "((iiii)(iiii))") < 0) return r;
  while (sd_bus_message_enter_container(m.get(), 'r', "(iiii)(iiii)") > 0) {
    auto marco = leerRect(m.get());
    auto visible = leerRect(m.get());
    sd_bus_message_exit_container(m.get());
    // A malformed entry ends the list but keeps the monitors read before it.
    if (!marco || !visible) break;
    r.push_back({*marco, *visible});
  }
  return r;
}

std::optional<Pantalla> EscritorioGnome::pantallaPrincipal() const {
  auto m = const_cast<EscritorioGnome*>(this)->llamar("Pantallas");
  if (!m || sd_bus_message_enter_container(m.get(), 'a', "((iiii)(iiii))") < 0) return std::nullopt;
  std::vector<Pantalla> todas;
  while (sd_bus_message_enter_container(m.get(), 'r', "(iiii)(iiii)") > 0) {
    auto marco = leerRect(m.get());
    auto visible = leerRect(m.get());
    sd_bus_message_exit_container(m.get());
    // Unlike in pantallas(), a malformed entry voids the answer: the index read below counts over
    // the complete list.
    if (!marco || !visible) return std::nullopt;
    todas.push_back({*marco, *visible});
  }
  std::int32_t delFoco = -1;
  // The index follows the array, so the array has to be left first, which works only once its
  // entries have all been read.
  if (sd_bus_message_exit_container(m.get()) < 0 ||
      sd_bus_message_read(m.get(), "i", &delFoco) < 0 || todas.empty())
    return std::nullopt;
  // With two monitors, index 1 picks the second, while -1 or 2 falls back to the first; an empty
  // list has already returned.
  return delFoco >= 0 && static_cast<std::size_t>(delFoco) < todas.size() ? todas[delFoco]
                                                                          : todas.front();
}

void EscritorioGnome::escribirUrls(const std::vector<UrlArchivo>& urls) {
  llamar("CopiarArchivos", [&](sd_bus_message* p) {
    // Empty `urls` still send an array, with no entries. After a failed append the rest are
    // skipped and the error is returned, so llamar() logs it and sends nothing.
    int r = sd_bus_message_open_container(p, 'a', "s");
    for (const auto& u : urls) {
      if (r >= 0) r = sd_bus_message_append(p, "s", u.texto().c_str());
    }
    return r >= 0 ? sd_bus_message_close_container(p) : r;
  });
}

bool EscritorioGnome::escribirTexto(const std::string& texto) {
  // A reply without an error counts as success; its body is not read.
  return llamar("CopiarTexto", [&](sd_bus_message* p) {
           return sd_bus_message_append(p, "s", texto.c_str());
         }) != nullptr;
}

bool EscritorioGnome::abrirVistaGeneral() {
  return llamar("MostrarVistaGeneral") != nullptr;
}

std::optional<bool> EscritorioGnome::vistaGeneralVisible() {
  auto m = llamar("VistaGeneralVisible");
  int visible = 0;
  // None means that no usable answer came, which is not the same as an overview that is closed.
  if (!m || sd_bus_message_read(m.get(), "b", &visible) < 0) return std::nullopt;
  return visible != 0;
}

std::optional<std::string> EscritorioGnome::impedimento(FacilidadWayland /*f*/) const {
  // The extension does all four, or none.
  return lineaImpedimentoGnome(estado_, responde(), uuid_, rechazo_);
}

std::unique_ptr<EscritorioGnome> abrirEscritorioGnome(BusDbus bus, RegistroSistema& registro,
                                                      std::string& motivo) {
  // Set here as well because ShellVersion is asked before the constructor runs; that first call
  // would otherwise wait for sd-bus' default limit.
  sd_bus_set_method_call_timeout(bus.get(), EscritorioGnome::kPlazoLlamada);
  ErrorDbus error;
  char* version = nullptr;
  int r = sd_bus_get_property_string(bus.get(), kShell, kRutaShell, kShell, "ShellVersion", &error,
                                     &version);
  // `version` is filled only on success, so this path neither reads nor frees it.
  if (r < 0) {
    motivo = "GNOME Shell no responde en el bus de sesión: " + error.texto(r);
    return nullptr;
  }
  std::string v = version;
  std::free(version);  // NOLINT(cppcoreguidelines-no-malloc): sd-bus' allocation
  return std::make_unique<EscritorioGnome>(std::move(bus), registro, v);
}

std::unique_ptr<EscritorioWayland> crearEscritorioGnome(BusDbus bus, RegistroSistema& registro,
                                                        std::string& motivo) {
  // The concrete adapter is handed over as the common interface; a null result and its `motivo`
  // pass through unchanged.
  return abrirEscritorioGnome(std::move(bus), registro, motivo);
}

}  // namespace tramola::linux_
