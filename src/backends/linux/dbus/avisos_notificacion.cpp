#include "backends/linux/dbus/avisos_notificacion.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "dbus/bus_dbus.h"

namespace tramola::linux_ {
namespace {

constexpr const char* kServicio = "org.freedesktop.Notifications";
constexpr const char* kRuta = "/org/freedesktop/Notifications";

// The text as a body with markup shows it: the three characters markup gives a meaning.
std::string sinMarcado(const std::string& texto) {
  std::string r;
  for (char c : texto) {
    if (c == '&') {
      r += "&amp;";
    } else if (c == '<') {
      r += "&lt;";
    } else if (c == '>') {
      r += "&gt;";
    } else {
      r += c;
    }
  }
  return r;
}

// One notification as its panel knows it: the service's id once it answered, and whether the
// panel went meanwhile.
struct Notificacion {
  std::optional<std::uint32_t> id;
  bool fuera = false;
};

}  // namespace

struct PanelesAvisoNotificacion::Conexion {
  VigiaDescriptores& vigia;
  RegistroSistema& registro;
  std::optional<std::string> direccion;
  std::optional<BusDbus> bus{};
  Suscripcion vigilancia{};
  // Whether the service reads the body as markup, once it said.
  std::optional<bool> marcado{};
  bool dicho = false;  // the log said it cannot show them; said again once it could
  bool atendiendo = false;

  // A request whose answer `alResponder` reads on the run loop (an error reply: none); false,
  // with the reason in `error`, when it could not be sent.
  template <class Anadir>
  bool pedir(const char* metodo, Anadir anadir, std::function<void(sd_bus_message*)> alResponder,
             std::string& error) {
    if (!conectar(error)) return false;
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus->get(), &m, kServicio, kRuta, kServicio, metodo);
    MensajeDbus pedido(m);
    if (r >= 0) r = anadir(m);
    auto* respuesta = new std::function<void(sd_bus_message*)>(std::move(alResponder));
    sd_bus_slot* ranura = nullptr;
    if (r >= 0) r = sd_bus_call_async(bus->get(), &ranura, pedido.get(), &responder, respuesta, 0);
    if (r < 0) {
      delete respuesta;
      error = ErrorDbus().texto(r);
      return false;
    }
    // The bus owns the pending call from now on, and frees its callback with it.
    sd_bus_slot_set_destroy_callback(
        ranura, [](void* f) { delete static_cast<std::function<void(sd_bus_message*)>*>(f); });
    sd_bus_slot_set_floating(ranura, 1);
    sd_bus_slot_unref(ranura);
    atender();
    return true;
  }
  static int responder(sd_bus_message* m, void* f, sd_bus_error*) {
    auto& alResponder = *static_cast<std::function<void(sd_bus_message*)>*>(f);
    if (alResponder) alResponder(sd_bus_message_is_method_error(m, nullptr) ? nullptr : m);
    return 0;
  }
  bool conectar(std::string& error) {
    if (bus) return true;
    bus = direccion ? BusDbus::abrirDireccion(*direccion, error)
                    : BusDbus::abrir(BusDbus::Cual::sesion, error);
    if (!bus) return false;
    vigilancia = vigia.vigilar(bus->descriptor(), [this] { atender(); });
    return true;
  }
  // Reads the answers and sends what is queued; within an answer's own handling, the handling
  // under way does it once done.
  void atender() {
    if (!bus || atendiendo) return;
    atendiendo = true;
    const int r = bus->procesar();
    atendiendo = false;
    if (r < 0) {
      // The bus went: made again at the next bubble.
      vigilancia.quitar();
      bus.reset();
      marcado.reset();
    }
  }

  void noSeMuestran(const std::string& por) {
    marcado.reset();  // the next service may read it otherwise
    if (!std::exchange(dicho, true)) {
      registro.escribir(
          "Tramola: no se pueden mostrar los avisos: el servicio de notificaciones del escritorio "
          "(org.freedesktop.Notifications) no contesta" +
          (por.empty() ? std::string() : " (" + por + ")"));
    }
  }

  // Shows it once the service said whether it reads markup (asked once per connection).
  void mostrar(const ContenidoAviso& c, const std::shared_ptr<Notificacion>& n) {
    if (marcado) return enviar(c, n);
    std::string error;
    const bool enviado = pedir(
        "GetCapabilities", [](sd_bus_message*) { return 0; },
        [this, c, n](sd_bus_message* r) {
          char** lista = nullptr;
          if (!r || sd_bus_message_read_strv(r, &lista) < 0 || !lista) return noSeMuestran("");
          marcado = false;
          for (char** cap = lista; *cap; ++cap) {
            marcado = *marcado || std::string_view(*cap) == "body-markup";
            std::free(*cap);
          }
          std::free(lista);
          if (!n->fuera) enviar(c, n);
        },
        error);
    if (!enviado) noSeMuestran(error);
  }

  void enviar(const ContenidoAviso& c, const std::shared_ptr<Notificacion>& n) {
    const std::string cuerpo = *marcado ? sinMarcado(c.detalle) : c.detalle;
    std::string error;
    const bool enviado = pedir(
        "Notify",
        [&](sd_bus_message* m) {
          return sd_bus_message_append(m, "susssasa{sv}i", "Tramola", 0u, "tramola",
                                       c.titulo.c_str(), cuerpo.c_str(), 0, 2, "urgency", "y",
                                       std::uint8_t{0}, "transient", "b", 1, kCaducidad);
        },
        [this, n](sd_bus_message* r) {
          std::uint32_t id = 0;
          if (!r || sd_bus_message_read(r, "u", &id) < 0) return noSeMuestran("");
          dicho = false;
          n->id = id;
          if (n->fuera) cerrar(*n);  // the bubble went before the service answered
        },
        error);
    if (!enviado) noSeMuestran(error);
  }

  void cerrar(Notificacion& n) {
    n.fuera = true;
    auto id = std::exchange(n.id, std::nullopt);
    if (!id) return;
    std::string error;
    pedir(
        "CloseNotification", [&](sd_bus_message* m) { return sd_bus_message_append(m, "u", *id); },
        nullptr, error);
  }
};

namespace {

class PanelNotificacion final : public PanelAviso {
 public:
  PanelNotificacion(ColaPrincipal& cola, std::shared_ptr<PanelesAvisoNotificacion::Conexion> c,
                    ContenidoAviso contenido)
      : cola_(cola), conexion_(std::move(c)), contenido_(std::move(contenido)) {}
  ~PanelNotificacion() override { ordenarFuera(); }
  PanelNotificacion(const PanelNotificacion&) = delete;
  PanelNotificacion& operator=(const PanelNotificacion&) = delete;

  // A notification has no opacity of its own.
  void fijarAlfa(double) override {}
  void ordenarAlFrente() override {
    if (notificacion_ && !notificacion_->fuera) return;
    notificacion_ = std::make_shared<Notificacion>();
    conexion_->mostrar(contenido_, notificacion_);
  }
  void ordenarFuera() override {
    if (notificacion_) conexion_->cerrar(*notificacion_);
  }
  // The desktop fades its notifications its own way: only the time passes here.
  void animarAlfa(double, double segundos, std::function<void()> alTerminar) override {
    if (alTerminar) cola_.publicarTras(segundos, std::move(alTerminar));
  }

 private:
  ColaPrincipal& cola_;
  std::shared_ptr<PanelesAvisoNotificacion::Conexion> conexion_;
  ContenidoAviso contenido_;
  std::shared_ptr<Notificacion> notificacion_;
};

}  // namespace

PanelesAvisoNotificacion::PanelesAvisoNotificacion(ColaPrincipal& cola, VigiaDescriptores& vigia,
                                                   RegistroSistema& registro,
                                                   std::optional<std::string> direccionSesion)
    : cola_(cola),
      conexion_(std::make_shared<Conexion>(Conexion{
          .vigia = vigia, .registro = registro, .direccion = std::move(direccionSesion)})) {}

PanelesAvisoNotificacion::~PanelesAvisoNotificacion() = default;

std::shared_ptr<PanelAviso> PanelesAvisoNotificacion::crearPanel(const ContenidoAviso& contenido,
                                                                 Rect /*marco*/) {
  return std::make_shared<PanelNotificacion>(cola_, conexion_, contenido);
}

}  // namespace tramola::linux_
