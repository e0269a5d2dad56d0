/*
 * Drives sway over two IPC connections: one takes requests and their replies, the other only
 * brings window and workspace events. crear subscribes first and reads the tree afterwards, to
 * learn the starting front window; from conectar on, alEvento keeps frente_ current and
 * cambiarFrente tells the subscribers. Window operations go from a Ventana to its sway id, and
 * from there through pedir as a command or a search of a fresh tree. crearEscritorioWlroots, at
 * the end, chooses between this adapter and the foreign-toplevel one.
 */
#include "backends/linux/wayland/wlroots/escritorio_wlroots.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "backends/linux/objeto_contado_linux.h"
#include "backends/linux/wayland/wlroots/escritorio_toplevels_wlr.h"

namespace tramola::linux_ {

namespace {

using nlohmann::json;

// Holds sway's own container id, the one that con_id takes in commands. The window may be gone by
// the time it is used; sway then finds no match.
class ObjetoVentanaSway final : public ObjetoContadoLinux {
 public:
  ObjetoVentanaSway(std::uint32_t id, std::shared_ptr<int> vivas)
      : ObjetoContadoLinux(std::move(vivas)), id(id) {}
  const std::uint32_t id;
};

// Empty when the key is missing or holds another type: sway gives a null app_id for X11 windows,
// on which a plain get would throw.
std::string cadena(const json& o, const char* clave) {
  auto it = o.find(clave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 0 when the key is missing or is not a number, so an id of 0 is taken as "no window" further on.
std::int64_t entero(const json& o, const char* clave) {
  auto it = o.find(clave);
  return it != o.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

std::optional<Rect> rectDe(const json& o, const char* clave) {
  auto it = o.find(clave);
  if (it == o.end() || !it->is_object()) return std::nullopt;
  return Rect{static_cast<double>(entero(*it, "x")), static_cast<double>(entero(*it, "y")),
              static_cast<double>(entero(*it, "width")),
              static_cast<double>(entero(*it, "height"))};
}

// A window container's frame. sway's "rect" leaves the title bar out, as i3's does; the bar is
// "deco_rect", above it.
std::optional<Rect> marcoDe(const json& c) {
  auto r = rectDe(c, "rect");
  auto titulo = rectDe(c, "deco_rect");
  // With rect y 130 and height 570 under a bar 30 high, the frame is y 100 and height 600. A
  // window without a bar has a deco_rect of height 0 and keeps its rect.
  if (r && titulo && titulo->alto > 0) {
    r->y -= titulo->alto;
    r->alto += titulo->alto;
  }
  return r;
}

// The node of the tree that satisfies `p`, depth first.
template <class P>
const json* buscar(const json& nodo, const P& p) {
  // The result points into `nodo`, so the tree must outlive it. A parent is tested before its
  // children, and tiled children before floating ones.
  if (!nodo.is_object()) return nullptr;
  if (p(nodo)) return &nodo;
  for (const char* hijos : {"nodes", "floating_nodes"}) {
    auto it = nodo.find(hijos);
    if (it == nodo.end() || !it->is_array()) continue;
    for (const auto& h : *it) {
      if (const json* r = buscar(h, p)) return r;
    }
  }
  return nullptr;
}

bool tieneVentanas(const json& espacio) {
  for (const char* hijos : {"nodes", "floating_nodes"}) {
    auto it = espacio.find(hijos);
    if (it != espacio.end() && it->is_array() && !it->empty()) return true;
  }
  return false;
}

// sway answers a command line with an array, one result for each command in it: all must have
// succeeded, and an empty array counts as failure. A "success" that is not a boolean throws, which
// ordenar catches.
bool exito(const std::optional<json>& respuesta) {
  if (!respuesta || !respuesta->is_array() || respuesta->empty()) return false;
  for (const auto& r : *respuesta) {
    if (!r.is_object() || !r.value("success", false)) return false;
  }
  return true;
}

// Commands take whole pixels. Halves round away from zero: 10.5 gives 11, and -10.5 gives -11, as
// on a screen left of the origin.
long px(double v) {
  return std::lround(v);
}

}  // namespace

// Turns a container into a front window, or none when it is not a window. Workspaces and outputs
// fall at the type check; contenedor relies on this too, to accept only windows.
std::optional<FrenteWayland> EscritorioWlroots::frenteDe(const json& c) {
  if (!c.is_object()) return std::nullopt;
  const std::string tipo = cadena(c, "type");
  if (tipo != "con" && tipo != "floating_con") return std::nullopt;
  FrenteWayland f;
  f.pid = static_cast<std::int32_t>(entero(c, "pid"));
  f.titulo = cadena(c, "name");
  f.numero = static_cast<std::uint32_t>(entero(c, "id"));
  f.appId = cadena(c, "app_id");
  auto props = c.find("window_properties");
  const bool x11 = props != c.end() && props->is_object();
  // A split container has neither an app id nor a window of X11.
  if (f.appId.empty() && !x11) return std::nullopt;
  if (x11) {
    // An X11 window has no app id, so its class stands in. Only X11 windows tell their type here;
    // the others keep the default `dialogo`.
    if (f.appId.empty()) f.appId = cadena(*props, "class");
    const std::string clase = cadena(*props, "window_type");
    f.dialogo = clase == "dialog";
    f.modal = false;
  }
  return f;
}

std::unique_ptr<EscritorioWlroots> EscritorioWlroots::crear(RegistroSistema& registro,
                                                            std::string& motivo) {
  const char* socket = std::getenv("SWAYSOCK");
  if (!socket || !*socket) {
    motivo = std::getenv("HYPRLAND_INSTANCE_SIGNATURE")
                 ? "Hyprland no tiene adaptador todavía: Tramola maneja ventanas en sway"
                 : "no hay SWAYSOCK: este compositor no es sway";
    return nullptr;
  }
  // Separate connections, so that an event never arrives where a reply is awaited.
  auto ordenes = IpcSway::abrir(socket, motivo);
  if (!ordenes) return nullptr;
  auto eventos = IpcSway::abrir(socket, motivo);
  if (!eventos) return nullptr;
  auto suscrita = eventos->pedir(IpcSway::kSuscribir, R"(["window","workspace"])", kPlazoMs);
  if (!suscrita || !suscrita->is_object() || !suscrita->value("success", false)) {
    motivo = "sway no aceptó avisar de sus ventanas (subscribe)";
    return nullptr;
  }
  std::string motivoPortapapeles;
  auto portapapeles = PortapapelesDataControl::crear(registro, motivoPortapapeles);
  auto r =
      std::make_unique<EscritorioWlroots>(registro, socket, std::move(ordenes), std::move(eventos),
                                          std::move(portapapeles), std::move(motivoPortapapeles));
  // After subscribing: a change from now on comes as an event, and none before is lost. The
  // events already come are older than the tree: dropped.
  if (auto arbol = r->pedir(IpcSway::kArbol, "")) {
    r->eventos_->leerEventos([](std::uint32_t, const json&) {});
    const json* enfocado = buscar(*arbol, [](const json& n) { return n.value("focused", false); });
    // The focused node may be an empty workspace: frenteDe then gives none, and the adapter starts
    // with no front window.
    if (enfocado) r->frente_ = frenteDe(*enfocado);
  } else {
    motivo = "sway no contestó a tiempo (get_tree)";
    return nullptr;
  }
  return r;
}

EscritorioWlroots::EscritorioWlroots(RegistroSistema& registro, std::string rutaSocket,
                                     std::unique_ptr<IpcSway> ordenes,
                                     std::unique_ptr<IpcSway> eventos,
                                     std::unique_ptr<PortapapelesDataControl> portapapeles,
                                     std::string motivoPortapapeles)
    : registro_(registro),
      rutaSocket_(std::move(rutaSocket)),
      ordenes_(std::move(ordenes)),
      eventos_(std::move(eventos)),
      portapapeles_(std::move(portapapeles)),
      motivoPortapapeles_(std::move(motivoPortapapeles)) {}

EscritorioWlroots::~EscritorioWlroots() = default;

void EscritorioWlroots::conectar(VigiaDescriptores& vigia) {
  if (portapapeles_) portapapeles_->conectar(vigia);
  vigilancia_ = vigia.vigilar(eventos_->descriptor(), [this] {
    const bool sigue = eventos_->leerEventos([this](std::uint32_t tipo, const json& e) {
      // One event of unexpected shape is logged and dropped; those after it are still handled.
      try {
        alEvento(tipo, e);
      } catch (const json::exception& ex) {
        registro_.escribir(std::string("Tramola: un aviso de sway no se entendió: ") + ex.what());
      }
    });
    if (sigue) return;
    // A closed socket stays readable, so a watch left in place would fire again and again.
    vigilancia_.quitar();
    // Set before cambiarFrente, so that a subscriber that asks impedimento from its call already
    // gets the reason.
    eventosPerdidos_ = true;
    registro_.escribir(
        "Tramola: sway cerró la conexión de avisos de ventanas; la ventana del frente deja de "
        "saberse hasta que Tramola vuelva a abrirse.");
    cambiarFrente(std::nullopt);
  });
}

// Changes of windows other than the front one are ignored, except "focus", which names the new
// front window whichever it was.
void EscritorioWlroots::alEvento(std::uint32_t tipo, const json& e) {
  const std::string cambio = cadena(e, "change");
  if (tipo == IpcSway::kEventoVentana) {
    auto c = e.find("container");
    if (c == e.end()) return;
    const auto id = static_cast<std::uint32_t>(entero(*c, "id"));
    if (cambio == "focus") {
      // A focused container that is no window, such as a split, leaves no front window.
      cambiarFrente(frenteDe(*c));
    } else if (frente_ && id == frente_->numero) {
      // Closed, or moved away without the focus (to the scratchpad, as minimising does; to a
      // workspace not shown): it has the keyboard no more. A window that takes it comes in a
      // focus event of its own.
      if (cambio == "close" || (cambio == "move" && !c->value("focused", true))) {
        cambiarFrente(std::nullopt);
      } else if (cambio == "title") {
        auto f = frenteDe(*c);
        if (f) cambiarFrente(f);
      }
    }
  } else if (tipo == IpcSway::kEventoEspacio && cambio == "focus") {
    // An empty workspace takes the focus without a window event.
    auto actual = e.find("current");
    // A workspace with windows is left alone here: the front changes with the window's own focus
    // event.
    if (actual != e.end() && actual->is_object() && !tieneVentanas(*actual)) {
      cambiarFrente(std::nullopt);
    }
  }
}

void EscritorioWlroots::cambiarFrente(std::optional<FrenteWayland> nuevo) {
  // Nothing is told when nothing changed, as when sway repeats the focus of the same window with
  // the same data.
  if (nuevo == frente_) return;
  frente_ = std::move(nuevo);
  // A copy: a listener may drop its own subscription, or another's.
  std::vector<std::shared_ptr<std::function<void()>>> llamar;
  for (const auto& [_, f] : oyentes_) llamar.push_back(f);
  for (const auto& f : llamar) (*f)();
}

Suscripcion EscritorioWlroots::alCambiarFrente(std::function<void()> f) {
  const int id = proximoOyente_++;
  oyentes_.emplace(id, std::make_shared<std::function<void()>>(std::move(f)));
  // Holds `this`: the subscription must be dropped before the adapter goes.
  return Suscripcion([this, id] { oyentes_.erase(id); });
}

std::optional<std::string> EscritorioWlroots::impedimento(FacilidadWayland f) const {
  switch (f) {
    case FacilidadWayland::frente:
    case FacilidadWayland::ventanas:
      // Only the loss of the events connection counts, since it is not opened again. The one for
      // requests is reopened by pedir when needed.
      if (eventosPerdidos_) {
        return "Se perdió la conexión con sway: abrí Tramola de nuevo para manejar ventanas.";
      }
      return std::nullopt;
    case FacilidadWayland::portapapeles:
      if (portapapeles_) return std::nullopt;
      return "No se pueden poner archivos en el portapapeles: " + motivoPortapapeles_ + ".";
    case FacilidadWayland::vistaGeneral:
      return "sway no tiene vista general de ventanas.";
  }
  return std::nullopt;
}

// Opens the requests connection again if it is missing or broken, once per call. A request without
// a reply in time is logged and not resent, as a command might then run twice.
std::optional<json> EscritorioWlroots::pedir(std::uint32_t tipo, std::string_view carga) const {
  if (!ordenes_ || ordenes_->rota()) {
    std::string motivo;
    ordenes_ = IpcSway::abrir(rutaSocket_, motivo);
    if (!ordenes_) {
      registro_.escribir("Tramola: " + motivo + "; ¿sigue corriendo sway?");
      return std::nullopt;
    }
  }
  auto r = ordenes_->pedir(tipo, carga, kPlazoMs);
  if (!r) {
    registro_.escribir(
        "Tramola: sway no contestó a tiempo a un pedido de ventanas; se vuelve a probar en el "
        "próximo.");
  }
  return r;
}

// 0 for a Ventana that is not sway's; ordenar and contenedor refuse it before asking anything.
std::uint32_t EscritorioWlroots::idDe(const Ventana& v) {
  auto* o = dynamic_cast<ObjetoVentanaSway*>(v.objeto());
  return o ? o->id : 0;
}

VentanaAlFrente EscritorioWlroots::alFrente() {
  if (!frente_) return {};
  return {Ventana::adoptar(new ObjetoVentanaSway(frente_->numero, vivas_)), frente_->pid,
          frente_->numero, frente_->dialogo, frente_->modal};
}

// Asks for the whole tree each time, so that frame and title are current. Returns a copy, since
// the node found dies with the tree.
std::optional<json> EscritorioWlroots::contenedor(std::uint32_t id) const {
  if (id == 0) return std::nullopt;
  auto arbol = pedir(IpcSway::kArbol, "");
  if (!arbol) return std::nullopt;
  const json* c = buscar(*arbol, [id](const json& n) {
    return static_cast<std::uint32_t>(entero(n, "id")) == id && frenteDe(n).has_value();
  });
  if (!c) return std::nullopt;
  return *c;
}

std::optional<std::string> EscritorioWlroots::titulo(const Ventana& v) {
  const std::uint32_t id = idDe(v);
  // The front window's title is kept current by events, so it needs no request; any other costs a
  // tree.
  if (frente_ && frente_->numero == id && id != 0) return frente_->titulo;
  auto c = contenedor(id);
  if (!c) return std::nullopt;
  return cadena(*c, "name");
}

std::optional<Rect> EscritorioWlroots::marco(const Ventana& v) {
  auto c = contenedor(idDe(v));
  if (!c) return std::nullopt;
  return marcoDe(*c);
}

bool EscritorioWlroots::ordenar(const Ventana& v, const std::string& orden) {
  const std::uint32_t id = idDe(v);
  if (id == 0) return false;
  try {
    // The criterion ties the order to this window; without it sway would act on the focused one.
    // The commands in `orden` are joined with commas, which keep the criterion for all of them,
    // where a semicolon would drop it after the first.
    return exito(pedir(IpcSway::kOrden, "[con_id=" + std::to_string(id) + "] " + orden));
  } catch (const json::exception&) {
    return false;
  }
}

// For a frame at 100, 50 of 800.4 by 600, the order ends "resize set width 800 px height 600 px,
// move absolute position 100 px 50 px". Full screen is left first, as the window has no frame of
// its own there. True only if all four commands succeed.
bool EscritorioWlroots::fijarMarco(const Ventana& v, const Rect& m) {
  // A floating window takes any frame; the size first, since sway grows a floating window about
  // its centre.
  return ordenar(v, "fullscreen disable, floating enable, resize set width " +
                        std::to_string(px(m.ancho)) + " px height " + std::to_string(px(m.alto)) +
                        " px, move absolute position " + std::to_string(px(m.x)) + " px " +
                        std::to_string(px(m.y)) + " px");
}

// sway has no minimised state; the scratchpad hides the window. The "move" event that follows
// makes alEvento clear the front.
bool EscritorioWlroots::minimizar(const Ventana& v) {
  return ordenar(v, "move scratchpad");
}

bool EscritorioWlroots::fijarPantallaCompleta(const Ventana& v, bool si) {
  return ordenar(v, si ? "fullscreen enable" : "fullscreen disable");
}

std::vector<Pantalla> EscritorioWlroots::pantallas() const {
  std::vector<Pantalla> r;
  auto salidas = pedir(IpcSway::kSalidas, "");
  if (!salidas || !salidas->is_array()) return r;
  // Only needed for the visible area: if sway does not answer, each screen's visible area stays
  // its whole frame.
  auto espacios = pedir(IpcSway::kEspacios, "");
  for (const auto& s : *salidas) {
    // A disabled output is still listed, but shows nothing.
    if (!s.is_object() || !s.value("active", false)) continue;
    auto marco = rectDe(s, "rect");
    if (!marco) continue;
    Pantalla p{*marco, *marco};
    const std::string nombre = cadena(s, "name");
    if (espacios && espacios->is_array()) {
      for (const auto& e : *espacios) {
        if (e.is_object() && e.value("visible", false) && cadena(e, "output") == nombre) {
          // The visible workspace's rect leaves out the bars: on a 1920 by 1080 output with a bar
          // 30 high on top, `marco` is 0, 0, 1920, 1080 and `visible` is 0, 30, 1920, 1050.
          if (auto visible = rectDe(e, "rect")) p.visible = *visible;
        }
      }
    }
    r.push_back(p);
  }
  return r;
}

// sway has no primary screen, so the focused output takes its place. It is matched by frame, since
// the list from pantallas() carries no output names. With no match, as when the outputs change
// between the two requests, the first active one is returned.
std::optional<Pantalla> EscritorioWlroots::pantallaPrincipal() const {
  auto salidas = pedir(IpcSway::kSalidas, "");
  auto todas = pantallas();
  if (todas.empty()) return std::nullopt;
  if (salidas && salidas->is_array()) {
    for (const auto& s : *salidas) {
      if (!s.is_object() || !s.value("focused", false)) continue;
      auto marco = rectDe(s, "rect");
      for (const auto& p : todas) {
        if (marco && p.marco == *marco) return p;
      }
    }
  }
  return todas.front();
}

void EscritorioWlroots::escribirUrls(const std::vector<UrlArchivo>& urls) {
  if (portapapeles_) {
    portapapeles_->escribirUrls(urls);
    return;
  }
  // The caller gets no result, so the log is where the failure shows.
  registro_.escribir(
      "Tramola: no se pudo poner los archivos en el portapapeles: " + motivoPortapapeles_ + ".");
}

std::unique_ptr<EscritorioWayland> crearEscritorioWlroots(RegistroSistema& registro,
                                                          std::string& motivo) {
  // SWAYSOCK being set decides for sway: if that adapter cannot be made, its reason is returned
  // and the other is not tried.
  if (std::getenv("SWAYSOCK")) return EscritorioWlroots::crear(registro, motivo);
  std::string porQue;
  if (auto r = EscritorioToplevelsWlr::crear(registro, porQue)) return r;
  motivo = "no hay SWAYSOCK (no es sway) y " + porQue;
  return nullptr;
}

}  // namespace tramola::linux_
