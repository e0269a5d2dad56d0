/*
 * Answers accessibility and window requests from in-memory trees of NodoAX and charges virtual
 * time for them. A handle wraps a Referencia, which holds a pid and perhaps a node; a request
 * unwraps it with referencia, then alcanzar finds the application again, checks the permission,
 * counts a message and moves the clock, and only then is the tree read or changed. VentanasSim
 * goes through the same functions, so both share one message count, clock and log. Writes land in
 * the nodes that the window list and the hit test read, so their effect shows at once.
 */
#include "backends/sim/accesibilidad_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tramola::sim {

namespace {

bool minimizada(const NodoAX& ventana) {
  const bool* b = ventana.atributo<bool>(ax::kMinimizada);
  return b && *b;
}

std::optional<std::string> texto(const NodoAX& n, std::string_view atributo) {
  const std::string* s = n.atributo<std::string>(atributo);
  if (!s) return std::nullopt;
  return *s;
}

std::optional<RolAX> rolDe(const NodoAX& n) {
  // The subrole is looked at first, because it decides even where the role is AXWindow, which the
  // table would turn into a frame.
  auto subrol = texto(n, ax::kSubrol);
  if (subrol == "AXDialog") return RolAX::dialogo;
  if (subrol == "AXSystemDialog") return RolAX::alerta;
  if (n.atributos.find(ax::kRol) == n.atributos.end()) return std::nullopt;
  auto rol = texto(n, ax::kRol);
  if (!rol) return RolAX::otro;
  static const std::pair<std::string_view, RolAX> kRoles[] = {
      {"AXApplication", RolAX::aplicacion},
      {"AXWindow", RolAX::marco},
      {"AXSheet", RolAX::dialogo},
      {"AXButton", RolAX::boton},
      {"AXMenuBar", RolAX::barraMenus},
      {"AXMenuBarItem", RolAX::menu},
      {"AXMenu", RolAX::menu},
      {"AXMenuItem", RolAX::itemMenu},
      {"AXTextField", RolAX::texto},
      {"AXSearchField", RolAX::texto},
      {"AXTextArea", RolAX::texto},
      {"AXComboBox", RolAX::combo},
      {"AXStaticText", RolAX::etiqueta},
  };
  for (const auto& [nombre, r] : kRoles) {
    if (*rol == nombre) return r;
  }
  return RolAX::otro;
}

// A number read as the platform's signed 32-bit integer; none when it does not fit.
std::optional<std::int32_t> entero32(const NumeroAX& n) {
  // The range is checked before the cast, since converting a floating-point value that does not
  // fit is undefined behaviour. A fraction is dropped: 2.7 gives 2, while NaN or infinity gives
  // none.
  if (!std::isfinite(n.valor) || n.valor < std::numeric_limits<std::int32_t>::min() ||
      n.valor > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(n.valor);
}

nlohmann::json valorJson(const ValorAX& v) {
  if (auto p = v.como<Punto>()) return {p->x, p->y};
  if (auto t = v.como<Tamano>()) return {t->ancho, t->alto};
  // This tests whether a bool is held, not its value, so false is logged as false and does not
  // fall through to null.
  if (auto b = v.como<bool>()) return *b;
  if (auto n = v.como<NumeroAX>()) return n->valor;
  if (auto s = v.como<std::string>()) return *s;
  return nullptr;
}

nlohmann::json appJson(const AppSim& app) {
  return app.app.bundleId ? nlohmann::json(*app.app.bundleId) : nlohmann::json(nullptr);
}

// The deepest element under `n` whose frame holds `p`; `n` itself when no child's does.
NodoAX* masProfundo(NodoAX* n, Punto p) {
  if (n->hijos) {
    // The first child that holds the point wins and its later siblings are not tried. A child with
    // no frame is passed over together with all that lies below it.
    for (const auto& h : *n->hijos) {
      if (h->marco && h->marco->contiene(p)) return masProfundo(h.get(), p);
    }
  }
  return n;
}

// The window an element lies in: its nearest ancestor among the application's windows; none for
// a window itself.
NodoAX* ventanaDe(const AppSim& app, NodoAX* nodo) {
  NodoAX* raiz = nodo;
  while (raiz->padre) raiz = raiz->padre;
  bool esVentana = std::any_of(app.ventanas.begin(), app.ventanas.end(),
                               [&](const NodoAXPtr& v) { return v.get() == raiz; });
  return raiz == nodo || !esVentana ? nullptr : raiz;
}

}  // namespace

std::optional<std::vector<InfoVentana>> ListaVentanasSim::ventanasEnPantalla() const {
  if (!disponible) return std::nullopt;
  std::vector<InfoVentana> r;
  r.reserve(entradas.size());
  for (const auto& e : entradas) {
    if (e.elemento && minimizada(*e.elemento)) continue;
    Rect limites = e.elemento ? e.elemento->marco.value_or(Rect{}) : e.marco;
    r.push_back(InfoVentana{e.numero, e.pid, e.capa, e.alfa, limites});
  }
  return r;
}

// What a reference points at. The application and its menu bar are found again by pid on every
// message, so a reference outlives an application that quits and then simply fails.
class AccesibilidadSim::Referencia final : public ObjetoContado {
 public:
  // Starts at a count of one, which the caller hands over to a handle through adoptar. Each birth
  // in the log is matched by one death in liberar, so the live total equals the handles held.
  Referencia(Bitacora& b, Que q, std::int32_t p, NodoAXPtr n)
      : que(q), pid(p), nodo(std::move(n)), bitacora_(b) {
    bitacora_.nacer(kClaseReferencia);
  }
  void retener() noexcept override {
    ++cuenta_;
    bitacora_.nacer(kClaseReferencia);
  }
  void liberar() noexcept override {
    // Logged before the count drops, because after the delete bitacora_ can no longer be reached.
    bitacora_.morir(kClaseReferencia);
    if (--cuenta_ == 0) delete this;
  }

  const Que que;
  const std::int32_t pid;
  const NodoAXPtr nodo;
  bool comoMenu = false;  // a menu-bar item, read as the menu it holds
  // Seconds to wait for an answer; zero means kTiempoEsperaPorOmision.
  float espera = 0;

 private:
  ~Referencia() = default;
  Bitacora& bitacora_;
  int cuenta_ = 1;
};

// Holds plain pointers and owns nothing: use it only within the request that made it, while the
// reference is held and the application list does not change.
struct AccesibilidadSim::Destino {
  const Referencia* ref;
  const AppSim* app;
  NodoAX* nodo;  // none for the application and its menu bar
};

AccesibilidadSim::Referencia* AccesibilidadSim::nueva(Que que, std::int32_t pid, NodoAX* nodo) {
  // Shares ownership with the tree, so that a reference keeps its element alive.
  return new Referencia(bitacora_, que, pid, nodo ? nodo->shared_from_this() : nullptr);
}

ElementoAX AccesibilidadSim::elemento(NodoAX* nodo, bool comoMenu) {
  Referencia* r = nueva(Que::nodo, nodo->pid, nodo);
  r->comoMenu = comoMenu;
  return ElementoAX::adoptar(r);
}

AccesibilidadSim::Referencia* AccesibilidadSim::referencia(const ObjetoContado* objeto) {
  return dynamic_cast<Referencia*>(const_cast<ObjetoContado*>(objeto));
}

ElementoAX AccesibilidadSim::aplicacion(std::int32_t pid) {
  // The pid is not checked and no message is sent: a pid that is not running shows up as a failure
  // on the first request.
  return ElementoAX::adoptar(nueva(Que::aplicacion, pid, nullptr));
}

ElementoAX AccesibilidadSim::elementoPorId(std::string_view id) {
  for (const auto& a : espacio_.apps) {
    if (NodoAX* n = a.buscar(id)) return elemento(n);
  }
  return {};
}

Ventana AccesibilidadSim::ventanaPorId(std::string_view id) {
  for (const auto& a : espacio_.apps) {
    if (NodoAX* n = a.buscar(id)) return Ventana::adoptar(nueva(Que::nodo, n->pid, n));
  }
  return {};
}

std::string AccesibilidadSim::idDe(const ElementoAX& e) const {
  auto* r = referencia(e.objeto());
  return r && r->nodo ? r->nodo->id : std::string();
}

std::string AccesibilidadSim::idDe(const Ventana& v) const {
  auto* r = referencia(v.objeto());
  return r && r->nodo ? r->nodo->id : std::string();
}

std::optional<AccesibilidadSim::Destino> AccesibilidadSim::destino(const Referencia* r) const {
  if (!r) return std::nullopt;
  const AppSim* app = espacio_.app(r->pid);
  if (!app) return std::nullopt;
  if (r->que == Que::barraMenus && !app->menu) return std::nullopt;
  return Destino{r, app, r->nodo.get()};
}

bool AccesibilidadSim::esperar(double demora, double espera) {
  if (!permiso_.en(reloj_.t())) return false;
  ++mensajes_;
  // With demora 2 and espera 0.5 the clock moves 0.5 and the answer is false; with espera 0 the
  // limit is 6, the clock moves 2 and the answer is true. A delay equal to the limit still arrives
  // in time.
  double limite = espera > 0 ? espera : kTiempoEsperaPorOmision;
  bool aTiempo = demora <= limite;
  double esperado = aTiempo ? demora : limite;
  if (esperado > 0) reloj_.fijar(reloj_.t() + esperado);
  return aTiempo;
}

std::optional<AccesibilidadSim::Destino> AccesibilidadSim::alcanzar(const Referencia* r) {
  auto d = destino(r);
  if (!d) return std::nullopt;
  // The application and its menu bar have no node, so the application's own delay applies. A
  // reference whose application is gone has failed above, without a message or a wait.
  double demora = d->nodo ? d->nodo->demora : d->app->demora;
  if (!esperar(demora, r->espera)) return std::nullopt;
  return d;
}

bool AccesibilidadSim::fijarTiempoEspera(const ElementoAX& e, float segundos) {
  auto* r = referencia(e.objeto());
  // Written as a negated comparison so that NaN is refused too. Zero is accepted and brings back
  // the default timeout.
  if (!r || !(segundos >= 0)) return false;
  r->espera = segundos;
  return true;
}

// Each element gets a new reference with the default timeout; the one set on the parent is not
// passed on.
std::vector<ElementoAX> AccesibilidadSim::referencias(const std::vector<NodoAXPtr>& nodos,
                                                      bool comoMenus) {
  std::vector<ElementoAX> r;
  r.reserve(nodos.size());
  for (const auto& n : nodos) r.push_back(elemento(n.get(), comoMenus));
  return r;
}

ElementoAX AccesibilidadSim::ventanaEnfocada(const ElementoAX& app) {
  auto d = alcanzar(referencia(app.objeto()));
  if (!d || d->ref->que != Que::aplicacion) return {};
  for (const auto& v : d->app->ventanas) {
    if (v->enfocada) return elemento(v.get());
  }
  return {};
}

std::optional<std::vector<ElementoAX>> AccesibilidadSim::ventanas(const ElementoAX& app) {
  auto d = alcanzar(referencia(app.objeto()));
  if (!d || d->ref->que != Que::aplicacion) return std::nullopt;
  return referencias(d->app->ventanas, false);
}

ElementoAX AccesibilidadSim::barraMenus(const ElementoAX& app) {
  auto d = alcanzar(referencia(app.objeto()));
  if (!d || d->ref->que != Que::aplicacion || !d->app->menu) return {};
  return ElementoAX::adoptar(nueva(Que::barraMenus, d->app->app.pid, nullptr));
}

ElementoAX AccesibilidadSim::elementoEnfocado(const ElementoAX& app) {
  auto d = alcanzar(referencia(app.objeto()));
  if (!d || d->ref->que != Que::aplicacion) return {};
  NodoAX* n = d->app->foco ? d->app->buscar(*d->app->foco) : nullptr;
  return n ? elemento(n) : ElementoAX{};
}

std::optional<std::vector<ElementoAX>> AccesibilidadSim::hijos(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d) return std::nullopt;
  switch (d->ref->que) {
    case Que::aplicacion: {
      // The menu bar, then the windows.
      std::vector<ElementoAX> r;
      if (d->app->menu) {
        r.push_back(ElementoAX::adoptar(nueva(Que::barraMenus, d->app->app.pid, nullptr)));
      }
      for (auto& v : referencias(d->app->ventanas, false)) r.push_back(std::move(v));
      return r;
    }
    case Que::barraMenus:
      // destino has already refused an application without a menu, so the dereference holds. The
      // true marks each item to be read as the menu it contains.
      return referencias(*d->app->menu, true);
    case Que::nodo:
      break;
  }
  const NodoAX& n = *d->nodo;
  if (!d->ref->comoMenu) {
    if (!n.hijos) return std::nullopt;
    return referencias(*n.hijos, false);
  }
  // Skips one level: an item File whose first child is a menu with New and Open gives New and
  // Open. The skipped menu costs no message of its own.
  if (!n.hijos || n.hijos->empty() || !n.hijos->front()->hijos) return std::nullopt;
  return referencias(*n.hijos->front()->hijos, false);
}

std::optional<RolAX> AccesibilidadSim::rol(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d) return std::nullopt;
  switch (d->ref->que) {
    case Que::aplicacion:
      return RolAX::aplicacion;
    case Que::barraMenus:
      return RolAX::barraMenus;
    case Que::nodo:
      break;
  }
  if (d->ref->comoMenu) return RolAX::menu;
  return rolDe(*d->nodo);
}

std::optional<std::string> AccesibilidadSim::nombre(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d) return std::nullopt;
  if (d->ref->que == Que::aplicacion) return d->app->app.nombre;
  return d->nodo ? texto(*d->nodo, ax::kTitulo) : std::nullopt;
}

std::optional<std::string> AccesibilidadSim::identificador(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d || !d->nodo) return std::nullopt;
  return texto(*d->nodo, ax::kIdentificador);
}

std::optional<EstadosAX> AccesibilidadSim::estados(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d) return std::nullopt;
  EstadosAX r;
  if (!d->nodo) return r;
  const NodoAX& n = *d->nodo;
  if (const bool* h = n.atributo<bool>(ax::kHabilitado)) r.habilitado = *h;
  if (const bool* m = n.atributo<bool>(ax::kModal)) r.modal = *m;
  r.multilinea = texto(n, ax::kRol) == "AXTextArea";
  // Naming a cancel button is not enough; an element with that id must exist in the application.
  r.cancelaSola = n.cancelar && d->app->buscar(*n.cancelar);
  return r;
}

std::optional<AtajoMenu> AccesibilidadSim::atajo(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  if (!d || !d->nodo) return std::nullopt;
  auto caracter = texto(*d->nodo, ax::kCaracterAtajo);
  const NumeroAX* mods = d->nodo->atributo<NumeroAX>(ax::kModificadoresAtajo);
  auto m = mods ? entero32(*mods) : std::nullopt;
  if (!caracter || !m) return std::nullopt;
  return AtajoMenu{*caracter, *m};
}

bool AccesibilidadSim::pulsar(const ElementoAX& e) {
  auto d = alcanzar(referencia(e.objeto()));
  // A refusal is found only after the message, so it costs time as well. A press that goes through
  // is recorded and changes nothing in the tree.
  if (!d || !d->nodo || d->nodo->rechaza.count(ax::kPulsar)) return false;
  bitacora_.anotar(reloj_.t(), "ax",
                   {{"app", appJson(*d->app)}, {"elemento", d->nodo->id}, {"accion", ax::kPulsar}});
  return true;
}

std::optional<BotonVentana> AccesibilidadSim::botonVentanaEn(Punto p, float espera) {
  // The hit test is a message to the desktop, which answers at once.
  if (!esperar(0, espera)) return std::nullopt;
  NodoAX* hallado = nullptr;
  // Stops at the frontmost window that holds the point, even when what lies there is no button, so
  // a button covered by another window is not found. Entries without an element are passed over.
  for (const auto& v : lista_.entradas) {
    if (v.elemento && !minimizada(*v.elemento) && v.elemento->marco &&
        v.elemento->marco->contiene(p)) {
      hallado = masProfundo(v.elemento.get(), p);
      break;
    }
  }
  if (!hallado) return std::nullopt;
  BotonVentana b;
  b.boton = elemento(hallado);
  Referencia* boton = referencia(b.boton.objeto());
  boton->espera = espera;
  // Its subrole, its enabled state, its window, and whether that window is in full screen: one
  // message each.
  auto d = alcanzar(boton);
  if (!d) return std::nullopt;
  auto subrol = texto(*hallado, ax::kSubrol);
  if (subrol == "AXZoomButton") {
    b.tipo = BotonVentana::Tipo::zoom;
  } else if (subrol == "AXFullScreenButton") {
    b.tipo = BotonVentana::Tipo::pantallaCompleta;
  } else {
    return std::nullopt;
  }
  if (alcanzar(boton)) {
    if (const bool* h = hallado->atributo<bool>(ax::kHabilitado)) b.habilitado = *h;
  }
  // A disabled button is not clicked: its window is not asked for.
  if (!b.habilitado) return b;
  if (!alcanzar(boton)) return std::nullopt;
  NodoAX* ventana = ventanaDe(*d->app, hallado);
  if (!ventana) return std::nullopt;
  Referencia* rv = nueva(Que::nodo, ventana->pid, ventana);
  rv->espera = espera;
  b.ventana = Ventana::adoptar(rv);
  // The window is already part of the result, so a timeout here only leaves the full-screen flag
  // at its default.
  if (alcanzar(rv)) {
    const bool* completa = ventana->atributo<bool>(ax::kPantallaCompleta);
    b.ventanaEnPantallaCompleta = completa && *completa;
  }
  return b;
}

bool AccesibilidadSim::escribir(const Referencia* r, std::string_view atributo,
                                const ValorAX& valor) {
  auto d = alcanzar(r);
  // Only elements of the tree take writes.
  NodoAX* n = d ? d->nodo : nullptr;
  if (!n || n->rechaza.count(atributo)) return false;
  if (atributo == ax::kPosicion || atributo == ax::kTamano) {
    // A window without a frame starts from a default Rect, so writing a position alone leaves its
    // size at the default. A value of the wrong type, such as a size for the position, is refused
    // with no change.
    Rect m = n->marco.value_or(Rect{});
    if (auto p = valor.como<Punto>(); p && atributo == ax::kPosicion) {
      m.x = p->x;
      m.y = p->y;
    } else if (auto t = valor.como<Tamano>(); t && atributo == ax::kTamano) {
      m.ancho = t->ancho;
      m.alto = t->alto;
    } else {
      return false;
    }
    n->marco = m;
  } else {
    n->atributos.insert_or_assign(std::string(atributo), valor);
  }
  bitacora_.anotar(reloj_.t(), "axEscribir",
                   {{"app", appJson(*d->app)},
                    {"elemento", n->id},
                    {"atributo", atributo},
                    {"valor", valorJson(valor)}});
  return true;
}

VentanaAlFrente VentanasSim::alFrente() {
  VentanaAlFrente r;
  auto app = espacio_.appDelFrente();
  if (!app) return r;
  r.pid = app->pid;
  const AppSim* sim = espacio_.app(app->pid);
  // esperar is called directly, so no reference to the application is made. With a delay above
  // half a second the pid is still filled in, and the number is still looked up, but there is no
  // window.
  if (sim && ax_.esperar(sim->demora, kEsperaFrente)) {
    for (const auto& v : sim->ventanas) {
      if (v->enfocada) {
        r.ventana = Ventana::adoptar(ax_.nueva(AccesibilidadSim::Que::nodo, app->pid, v.get()));
        break;
      }
    }
  }
  // Looked up even without a focused window: the number is only ever a key.
  if (auto lista = lista_.ventanasEnPantalla()) {
    for (const auto& v : *lista) {
      if (v.pid == app->pid && v.capa == 0) {
        r.numero = v.numero;
        break;
      }
    }
  }
  return r;
}

std::optional<std::string> VentanasSim::titulo(const Ventana& v) {
  auto d = ax_.alcanzar(AccesibilidadSim::referencia(v.objeto()));
  if (!d || !d->nodo) return std::nullopt;
  return texto(*d->nodo, ax::kTitulo);
}

std::optional<Rect> VentanasSim::marco(const Ventana& v) {
  // Its position and its size, one message each.
  auto* r = AccesibilidadSim::referencia(v.objeto());
  // Both messages are sent before either result is looked at, so a window too slow to answer costs
  // two full timeouts, 12 seconds by default.
  auto posicion = ax_.alcanzar(r);
  auto tamano = ax_.alcanzar(r);
  if (!posicion || !tamano || !posicion->nodo) return std::nullopt;
  return posicion->nodo->marco;
}

bool VentanasSim::fijarMarco(const Ventana& v, const Rect& marco) {
  auto* r = AccesibilidadSim::referencia(v.objeto());
  // Each write runs whatever became of the one before, hence the three results in variables;
  // joined with && in one expression, a refused position would skip the rest.
  bool posicion = ax_.escribir(r, ax::kPosicion, marco.origen());
  bool tamano = ax_.escribir(r, ax::kTamano, marco.tamano());
  bool otraVez = ax_.escribir(r, ax::kPosicion, marco.origen());
  return posicion && tamano && otraVez;
}

bool VentanasSim::minimizar(const Ventana& v) {
  // From then on minimizada holds for the element, which drops the window from ventanasEnPantalla
  // and from the hit test.
  return ax_.escribir(AccesibilidadSim::referencia(v.objeto()), ax::kMinimizada, true);
}

bool VentanasSim::fijarPantallaCompleta(const Ventana& v, bool si) {
  return ax_.escribir(AccesibilidadSim::referencia(v.objeto()), ax::kPantallaCompleta, si);
}

}  // namespace tramola::sim
