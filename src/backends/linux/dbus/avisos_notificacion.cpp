#include "backends/linux/dbus/avisos_notificacion.h"

#include <cerrno>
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

}  // namespace

struct PanelesAvisoNotificacion::Conexion {
  RegistroSistema& registro;
  std::optional<std::string> direccion;
  std::optional<BusDbus> bus;
  // Whether the service reads the body as markup, once it said so.
  std::optional<bool> marcado;
  bool dicho = false;  // the log said it cannot show them; said again once it could

  // A call with its own deadline; none, with the reason in `error`, when it failed.
  template <class Anadir>
  MensajeDbus llamar(const char* metodo, Anadir anadir, std::string& error) {
    if (!bus) {
      bus = direccion ? BusDbus::abrirDireccion(*direccion, error)
                      : BusDbus::abrir(BusDbus::Cual::sesion, error);
      if (!bus) return nullptr;
    }
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus->get(), &m, kServicio, kRuta, kServicio, metodo);
    MensajeDbus pedido(m);
    if (r >= 0) r = anadir(m);
    if (r < 0) {
      error = "no se pudo armar el mensaje";
      return nullptr;
    }
    sd_bus_message* respuesta = nullptr;
    ErrorDbus e;
    r = sd_bus_call(bus->get(), pedido.get(), kEspera, &e, &respuesta);
    if (r < 0) {
      error = e.texto(r);
      // A connection that broke is made again at the next bubble.
      if (r != -ETIMEDOUT && !sd_bus_is_open(bus->get())) {
        bus.reset();
        marcado.reset();
      }
      return nullptr;
    }
    return MensajeDbus(respuesta);
  }

  void leerCapacidades() {
    std::string error;
    auto r = llamar(
        "GetCapabilities", [](sd_bus_message*) { return 0; }, error);
    char** lista = nullptr;
    if (!r || sd_bus_message_read_strv(r.get(), &lista) < 0 || !lista) return;
    marcado = false;
    for (char** c = lista; *c; ++c) {
      marcado = *marcado || std::string_view(*c) == "body-markup";
      std::free(*c);
    }
    std::free(lista);
  }

  std::optional<std::uint32_t> mostrar(const ContenidoAviso& c) {
    if (!marcado) leerCapacidades();
    std::string error;
    const std::string cuerpo = marcado.value_or(false) ? sinMarcado(c.detalle) : c.detalle;
    auto r = llamar(
        "Notify",
        [&](sd_bus_message* m) {
          return sd_bus_message_append(m, "susssasa{sv}i", "Tramola", 0u, "tramola",
                                       c.titulo.c_str(), cuerpo.c_str(), 0, 2, "urgency", "y",
                                       std::uint8_t{0}, "transient", "b", 1, kCaducidad);
        },
        error);
    std::uint32_t id = 0;
    if (!r || sd_bus_message_read(r.get(), "u", &id) < 0) {
      marcado.reset();  // the next service may read it otherwise
      if (!std::exchange(dicho, true)) {
        registro.escribir(
            "Tramola: no se pueden mostrar los avisos: el servicio de notificaciones del "
            "escritorio (org.freedesktop.Notifications) no contesta" +
            (error.empty() ? std::string() : " (" + error + ")"));
      }
      return std::nullopt;
    }
    dicho = false;
    return id;
  }

  void cerrar(std::uint32_t id) {
    std::string error;
    llamar(
        "CloseNotification", [&](sd_bus_message* m) { return sd_bus_message_append(m, "u", id); },
        error);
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
    if (!id_) id_ = conexion_->mostrar(contenido_);
  }
  void ordenarFuera() override {
    if (auto id = std::exchange(id_, std::nullopt)) conexion_->cerrar(*id);
  }
  // The desktop fades its notifications its own way: only the time passes here.
  void animarAlfa(double, double segundos, std::function<void()> alTerminar) override {
    if (alTerminar) cola_.publicarTras(segundos, std::move(alTerminar));
  }

 private:
  ColaPrincipal& cola_;
  std::shared_ptr<PanelesAvisoNotificacion::Conexion> conexion_;
  ContenidoAviso contenido_;
  std::optional<std::uint32_t> id_;
};

}  // namespace

PanelesAvisoNotificacion::PanelesAvisoNotificacion(ColaPrincipal& cola, RegistroSistema& registro,
                                                   std::optional<std::string> direccionSesion)
    : cola_(cola),
      conexion_(std::make_shared<Conexion>(Conexion{.registro = registro,
                                                    .direccion = std::move(direccionSesion),
                                                    .bus = {},
                                                    .marcado = {}})) {}

PanelesAvisoNotificacion::~PanelesAvisoNotificacion() = default;

std::shared_ptr<PanelAviso> PanelesAvisoNotificacion::crearPanel(const ContenidoAviso& contenido,
                                                                 Rect /*marco*/) {
  return std::make_shared<PanelNotificacion>(cola_, conexion_, contenido);
}

}  // namespace tramola::linux_
