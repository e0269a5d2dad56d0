/*
 * Simulates a desktop's window list and its accessibility interface over in-memory element trees.
 * A handle wraps a counted reference that names the system, an application, its menu bar or one
 * node. Reads, writes, actions and hit tests first resolve the handle against the applications
 * running now, then pay for one message, which may advance the virtual clock or fail, and only
 * then touch the tree. The window list and the interface share the same nodes, so a frame or
 * minimised state written through one shows up in the other.
 */
#include "backends/sim/accesibilidad_sim.h"

#include <algorithm>

namespace tramola::sim {

namespace {

// A missing attribute, or one that holds something other than a bool, counts as not minimised.
bool minimizada(const NodoAX& ventana) {
  auto it = ventana.atributos.find(ax::kMinimizada);
  return it != ventana.atributos.end() && it->second.como<bool>() && *it->second.como<bool>();
}

}  // namespace

std::optional<std::vector<InfoVentana>> ListaVentanasSim::ventanasEnPantalla() const {
  // An unreadable list gives no value, which callers can tell from an empty desktop's empty
  // vector.
  if (!disponible) return std::nullopt;
  std::vector<InfoVentana> r;
  r.reserve(entradas.size());
  for (const auto& e : entradas) {
    if (e.elemento && minimizada(*e.elemento)) continue;
    // With an element, the entry's own frame is ignored even if the element has none; the bounds
    // are then a default Rect.
    Rect limites = e.elemento ? e.elemento->marco.value_or(Rect{}) : e.marco;
    r.push_back(InfoVentana{e.numero, e.pid, e.capa, e.alfa, limites});
  }
  return r;
}

// What a reference points at. The application and its menu bar are found again by pid on every
// message, so a reference outlives an application that quits and then simply fails.
class AccesibilidadSim::Referencia final : public ObjetoAX {
 public:
  // Only `nodo` carries a tree element. A menu bar has no node of its own, just the application's
  // list of items.
  enum class Que { sistema, aplicacion, barraMenus, nodo };

  // The count starts at one and that birth is logged here, so the first handle must adopt the
  // object and not retain it again.
  Referencia(Bitacora& b, Que q, std::int32_t p, NodoAXPtr n)
      : que(q), pid(p), nodo(std::move(n)), bitacora_(b) {
    bitacora_.nacer(kClaseReferencia);
  }
  void retener() noexcept override {
    ++cuenta_;
    bitacora_.nacer(kClaseReferencia);
  }
  void liberar() noexcept override {
    // Logged before the count drops, because the object may delete itself on the next line.
    bitacora_.morir(kClaseReferencia);
    if (--cuenta_ == 0) delete this;
  }

  const Que que;
  const std::int32_t pid;
  const NodoAXPtr nodo;
  float espera = 0;

 private:
  // Private, so that a reference lives on the heap and ends only through liberar().
  ~Referencia() = default;
  Bitacora& bitacora_;
  int cuenta_ = 1;
};

// Borrowed pointers, resolved again by destino() for each message. They own nothing and must not
// be kept after the call.
struct AccesibilidadSim::Destino {
  const Referencia* ref;
  const AppSim* app;  // none for the system-wide element
  NodoAX* nodo;       // none for the application, its menu bar and the system-wide element
};

ElementoAX AccesibilidadSim::nueva(Referencia* r) {
  return ElementoAX::adoptar(r);
}

// `nodo` must already be owned by a shared_ptr, or shared_from_this() throws.
ElementoAX AccesibilidadSim::referenciaA(NodoAX* nodo) {
  // Shares ownership with the tree, so that a reference keeps its element alive.
  return nueva(
      new Referencia(bitacora_, Referencia::Que::nodo, nodo->pid, nodo->shared_from_this()));
}

ElementoAX AccesibilidadSim::elementoAplicacion(std::int32_t pid) {
  return nueva(new Referencia(bitacora_, Referencia::Que::aplicacion, pid, nullptr));
}

ElementoAX AccesibilidadSim::elementoSistema() {
  return nueva(new Referencia(bitacora_, Referencia::Que::sistema, 0, nullptr));
}

ElementoAX AccesibilidadSim::elementoPorId(std::string_view id) {
  for (const auto& a : espacio_.apps) {
    if (NodoAX* n = a.buscar(id)) return referenciaA(n);
  }
  return {};
}

// Null when the handle's object is null or of another class; callers check for it.
AccesibilidadSim::Referencia* AccesibilidadSim::referencia(const ElementoAX& e) {
  return dynamic_cast<Referencia*>(e.objeto());
}

std::string AccesibilidadSim::idDe(const ElementoAX& e) const {
  auto* r = referencia(e);
  return r && r->nodo ? r->nodo->id : std::string();
}

// No value means that the target can't be reached: a foreign or empty handle, an application that
// is not running, or a menu bar its application lacks. Callers fail at once then, with no message
// counted and no time spent.
std::optional<AccesibilidadSim::Destino> AccesibilidadSim::destino(const ElementoAX& e) const {
  const Referencia* r = referencia(e);
  if (!r) return std::nullopt;
  if (r->que == Referencia::Que::sistema) return Destino{r, nullptr, nullptr};
  const AppSim* app = espacio_.app(r->pid);
  if (!app) return std::nullopt;
  if (r->que == Referencia::Que::barraMenus && !app->menu) return std::nullopt;
  return Destino{r, app, r->nodo.get()};
}

ResultadoAX AccesibilidadSim::mensaje(const Destino& d) {
  // The permission is judged at the virtual time of sending, before the count and the wait, so a
  // refused message costs nothing.
  if (!permiso_.en(reloj_.t())) return ResultadoAX::fallo;
  ++mensajes_;
  double demora = d.nodo ? d.nodo->demora : d.app ? d.app->demora : 0;
  double limite = d.ref->espera > 0 ? d.ref->espera : kTiempoEsperaPorOmision;
  // A delay equal to the limit is still in time. With the default limit of 6, a delay of 8 moves
  // the clock by 6 and times out, while a delay of 2 moves it by 2 and succeeds.
  bool aTiempo = demora <= limite;
  double esperado = aTiempo ? demora : limite;
  if (esperado > 0) reloj_.fijar(reloj_.t() + esperado);
  return aTiempo ? ResultadoAX::exito : ResultadoAX::tiempoAgotado;
}

ResultadoAX AccesibilidadSim::fijarTiempoEspera(const ElementoAX& e, float segundos) {
  auto* r = referencia(e);
  // Written as a negation so that NaN is refused along with negative values. Zero is accepted and
  // brings back the default, since mensaje() uses only limits above zero.
  if (!r || !(segundos >= 0)) return ResultadoAX::fallo;
  r->espera = segundos;
  return ResultadoAX::exito;
}

ArregloAX AccesibilidadSim::referencias(const std::vector<NodoAXPtr>& nodos) {
  ArregloAX r;
  r.reserve(nodos.size());
  for (const auto& n : nodos) r.emplace_back(referenciaA(n.get()));
  return r;
}

LecturaAX AccesibilidadSim::atributoDeApp(const AppSim& app, std::string_view atributo) {
  auto sinValor = LecturaAX::error(ResultadoAX::sinValor);
  if (atributo == ax::kRol) return LecturaAX::con("AXApplication");
  if (atributo == ax::kTitulo) return LecturaAX::con(app.app.nombre);
  if (atributo == ax::kBarraMenus) {
    if (!app.menu) return sinValor;
    return LecturaAX::con(
        nueva(new Referencia(bitacora_, Referencia::Que::barraMenus, app.app.pid, nullptr)));
  }
  if (atributo == ax::kVentanas) return LecturaAX::con(referencias(app.ventanas));
  if (atributo == ax::kVentanaEnfocada) {
    for (const auto& v : app.ventanas) {
      if (v->enfocada) return LecturaAX::con(referenciaA(v.get()));
    }
    return sinValor;
  }
  if (atributo == ax::kElementoEnfocado) {
    // The focus is stored as an id and looked up on each read, so an id that matches no element
    // reads as having no value.
    NodoAX* n = app.foco ? app.buscar(*app.foco) : nullptr;
    if (!n) return sinValor;
    return LecturaAX::con(referenciaA(n));
  }
  // The menu bar, when there is one, comes before the windows.
  if (atributo == ax::kHijos) {
    ArregloAX hijos;
    if (app.menu) {
      hijos.emplace_back(
          nueva(new Referencia(bitacora_, Referencia::Que::barraMenus, app.app.pid, nullptr)));
    }
    for (auto& v : referencias(app.ventanas)) hijos.push_back(std::move(v));
    return LecturaAX::con(std::move(hijos));
  }
  return sinValor;
}

LecturaAX AccesibilidadSim::atributoDeNodo(const AppSim& app, NodoAX& nodo,
                                           std::string_view atributo) {
  auto sinValor = LecturaAX::error(ResultadoAX::sinValor);
  if (atributo == ax::kHijos) {
    if (!nodo.hijos) return sinValor;
    return LecturaAX::con(referencias(*nodo.hijos));
  }
  // Position and size come from the frame and are not kept among the plain attributes, so the two
  // views can't disagree.
  if (atributo == ax::kPosicion || atributo == ax::kTamano) {
    if (!nodo.marco) return sinValor;
    if (atributo == ax::kPosicion) return LecturaAX::con(nodo.marco->origen());
    return LecturaAX::con(nodo.marco->tamano());
  }
  if (atributo == ax::kBotonCancelar) {
    NodoAX* n = nodo.cancelar ? app.buscar(*nodo.cancelar) : nullptr;
    if (!n) return sinValor;
    return LecturaAX::con(referenciaA(n));
  }
  if (atributo == ax::kVentana) {
    // Climbs to the root of the node's tree. That root counts only if it is one of the
    // application's windows: an element under a menu item has no window, and neither does a window
    // itself.
    NodoAX* raiz = &nodo;
    while (raiz->padre) raiz = raiz->padre;
    bool esVentana = std::any_of(app.ventanas.begin(), app.ventanas.end(),
                                 [&](const NodoAXPtr& v) { return v.get() == raiz; });
    if (raiz == &nodo || !esVentana) return sinValor;
    return LecturaAX::con(referenciaA(raiz));
  }
  auto it = nodo.atributos.find(atributo);
  if (it == nodo.atributos.end()) return sinValor;
  return LecturaAX::con(it->second);
}

LecturaAX AccesibilidadSim::copiarAtributo(const ElementoAX& e, std::string_view atributo) {
  auto d = destino(e);
  if (!d) return LecturaAX::error(ResultadoAX::fallo);
  auto r = mensaje(*d);
  if (r != ResultadoAX::exito) return LecturaAX::error(r);
  switch (d->ref->que) {
    case Referencia::Que::sistema:
      if (atributo == ax::kRol) return LecturaAX::con("AXSystemWide");
      return LecturaAX::error(ResultadoAX::sinValor);
    case Referencia::Que::aplicacion:
      return atributoDeApp(*d->app, atributo);
    case Referencia::Que::barraMenus:
      if (atributo == ax::kRol) return LecturaAX::con("AXMenuBar");
      // The menu can be dereferenced because destino() has already refused a menu bar reference
      // without one.
      if (atributo == ax::kHijos) return LecturaAX::con(referencias(*d->app->menu));
      return LecturaAX::error(ResultadoAX::sinValor);
    case Referencia::Que::nodo:
      return atributoDeNodo(*d->app, *d->nodo, atributo);
  }
  return LecturaAX::error(ResultadoAX::fallo);
}

// The system element succeeds with an empty list, as no branch below applies to it.
LecturaAX AccesibilidadSim::nombresAtributos(const ElementoAX& e) {
  auto d = destino(e);
  if (!d) return LecturaAX::error(ResultadoAX::fallo);
  auto r = mensaje(*d);
  if (r != ResultadoAX::exito) return LecturaAX::error(r);
  std::vector<std::string> nombres;
  if (d->ref->que == Referencia::Que::aplicacion) {
    nombres = {std::string(ax::kRol),
               std::string(ax::kTitulo),
               std::string(ax::kHijos),
               std::string(ax::kVentanas),
               std::string(ax::kVentanaEnfocada),
               std::string(ax::kElementoEnfocado)};
    if (d->app->menu) nombres.emplace_back(ax::kBarraMenus);
  } else if (d->ref->que == Referencia::Que::barraMenus) {
    nombres = {std::string(ax::kRol), std::string(ax::kHijos)};
  } else if (d->nodo) {
    for (const auto& [k, v] : d->nodo->atributos) nombres.push_back(k);
    if (d->nodo->hijos) nombres.emplace_back(ax::kHijos);
    if (d->nodo->marco) {
      nombres.emplace_back(ax::kPosicion);
      nombres.emplace_back(ax::kTamano);
    }
    if (d->nodo->cancelar) nombres.emplace_back(ax::kBotonCancelar);
    if (d->nodo->padre) nombres.emplace_back(ax::kVentana);
  }
  ArregloAX a;
  for (auto& n : nombres) a.emplace_back(std::move(n));
  return LecturaAX::con(std::move(a));
}

namespace {

nlohmann::json valorJson(const ValorAX& v) {
  // The braces make a JSON array, so a point (10, 20) is logged as [10, 20].
  if (auto p = v.como<Punto>()) return {p->x, p->y};
  if (auto t = v.como<Tamano>()) return {t->ancho, t->alto};
  if (auto b = v.como<bool>()) return *b;
  if (auto n = v.como<NumeroAX>()) return n->valor;
  if (auto s = v.como<std::string>()) return *s;
  return nullptr;
}

bool esValorSimple(const ValorAX& v) {
  return !v.como<ElementoAX>() && !v.como<ArregloAX>();
}

}  // namespace

nlohmann::json AccesibilidadSim::appJson(const AppSim& app) const {
  return app.app.bundleId ? nlohmann::json(*app.app.bundleId) : nlohmann::json(nullptr);
}

// A refusal by the element comes after the message, so it still costs the wait. Only a write that
// took effect is logged.
ResultadoAX AccesibilidadSim::fijarAtributo(const ElementoAX& e, std::string_view atributo,
                                            const ValorAX& valor) {
  auto d = destino(e);
  if (!d) return ResultadoAX::fallo;
  auto r = mensaje(*d);
  if (r != ResultadoAX::exito) return r;
  // Only elements of the tree take writes, and only plain values.
  NodoAX* n = d->nodo;
  if (!n || n->rechaza.count(atributo) || !esValorSimple(valor)) return ResultadoAX::fallo;
  if (atributo == ax::kPosicion || atributo == ax::kTamano) {
    // Starts from the current frame so that the other half survives: moving an 800 by 600 window
    // to (50, 40) keeps its size. An element without a frame gains one here.
    Rect m = n->marco.value_or(Rect{});
    if (auto p = valor.como<Punto>(); p && atributo == ax::kPosicion) {
      m.x = p->x;
      m.y = p->y;
    } else if (auto t = valor.como<Tamano>(); t && atributo == ax::kTamano) {
      m.ancho = t->ancho;
      m.alto = t->alto;
    } else {
      return ResultadoAX::fallo;
    }
    n->marco = m;
  } else if (atributo == ax::kHijos || atributo == ax::kBotonCancelar || atributo == ax::kVentana) {
    // These are derived from the tree's links; a plain attribute stored under such a name would
    // never be read back.
    return ResultadoAX::fallo;
  } else {
    n->atributos.insert_or_assign(std::string(atributo), valor);
  }
  bitacora_.anotar(reloj_.t(), "axEscribir",
                   {{"app", appJson(*d->app)},
                    {"elemento", n->id},
                    {"atributo", atributo},
                    {"valor", valorJson(valor)}});
  return ResultadoAX::exito;
}

// An action changes nothing in the tree; its whole effect is the log entry, stamped with the time
// after the wait.
ResultadoAX AccesibilidadSim::realizarAccion(const ElementoAX& e, std::string_view accion) {
  auto d = destino(e);
  if (!d) return ResultadoAX::fallo;
  auto r = mensaje(*d);
  if (r != ResultadoAX::exito) return r;
  NodoAX* n = d->nodo;
  if (!n || n->rechaza.count(accion)) return ResultadoAX::fallo;
  bitacora_.anotar(reloj_.t(), "ax",
                   {{"app", appJson(*d->app)}, {"elemento", n->id}, {"accion", accion}});
  return ResultadoAX::exito;
}

namespace {

// The deepest element under `n` whose frame holds `p`; `n` itself when no child's does.
NodoAX* masProfundo(NodoAX* n, Punto p) {
  if (n->hijos) {
    for (const auto& h : *n->hijos) {
      // The first matching child in list order wins, with no return to its siblings. A child
      // without a frame is skipped together with everything below it.
      if (h->marco && h->marco->contiene(p)) return masProfundo(h.get(), p);
    }
  }
  return n;
}

}  // namespace

// The handle decides only whether the message goes through and how long it takes; the search
// covers the whole window list, front to back.
LecturaAX AccesibilidadSim::elementoEnPosicion(const ElementoAX& e, float x, float y) {
  auto d = destino(e);
  if (!d) return LecturaAX::error(ResultadoAX::fallo);
  auto r = mensaje(*d);
  if (r != ResultadoAX::exito) return LecturaAX::error(r);
  Punto p{x, y};
  for (const auto& v : lista_.entradas) {
    // Entries without an element are passed over even where their bounds hold the point, so a
    // window behind them can be found.
    if (!v.elemento || minimizada(*v.elemento) || !v.elemento->marco ||
        !v.elemento->marco->contiene(p)) {
      continue;
    }
    if (auto el = referenciaA(masProfundo(v.elemento.get(), p))) return LecturaAX::con(el);
  }
  return LecturaAX::error(ResultadoAX::sinValor);
}

}  // namespace tramola::sim
