#include "backends/linux/atspi/accesibilidad_linux.h"

#include <signal.h>

#include <cerrno>

namespace tramola::linux_ {

class AccesibilidadLinux::Objeto final : public ObjetoAX {
 public:
  enum class Tipo { sistema, aplicacion, ventana, nodo };
  // How an AT-SPI menu is shown: AT-SPI puts the items right under the menu, the element tree
  // has a menu-bar item (or a menu item, for a submenu) holding a menu that holds the items.
  enum class Vista { propia, itemBarra, itemMenu, menu };

  Objeto(Tipo t, std::int32_t pid, std::shared_ptr<int> vivas)
      : tipo(t), pid(pid), vivas_(std::move(vivas)) {
    ++*vivas_;
  }
  void retener() noexcept override {
    ++cuenta_;
    ++*vivas_;
  }
  void liberar() noexcept override {
    --*vivas_;
    if (--cuenta_ == 0) delete this;
  }

  Tipo tipo;
  Vista vista = Vista::propia;
  std::int32_t pid = 0;
  VentanaX x = 0;
  NodoAtspi nodo;
  bool unido = false;  // the window's AT-SPI top level was looked for
  float espera = 0;    // 0: the default

 private:
  int cuenta_ = 1;
  std::shared_ptr<int> vivas_;
};

namespace {

using Objeto = AccesibilidadLinux::Objeto;

Objeto* objetoDe(const ElementoAX& e) {
  return static_cast<Objeto*>(e.objeto());
}

LecturaAX fallo() {
  return LecturaAX::error(ResultadoAX::fallo);
}
LecturaAX sinValor() {
  return LecturaAX::error(ResultadoAX::sinValor);
}
template <class T>
LecturaAX valorO(const std::optional<T>& v) {
  return v ? LecturaAX::con(ValorAX(*v)) : fallo();
}

bool procesoVivo(std::int32_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::string_view rolAX(RolAtspi r, bool multilinea) {
  switch (r) {
    case RolAtspi::aplicacion:
      return "AXApplication";
    case RolAtspi::marco:
    case RolAtspi::dialogo:
      return ax::kVentana;
    case RolAtspi::boton:
      return "AXButton";
    case RolAtspi::barraMenus:
      return "AXMenuBar";
    case RolAtspi::menu:
      return "AXMenu";
    case RolAtspi::itemMenu:
      return "AXMenuItem";
    case RolAtspi::texto:
      return multilinea ? "AXTextArea" : "AXTextField";
    case RolAtspi::combo:
      return "AXComboBox";
    case RolAtspi::etiqueta:
      return "AXStaticText";
    case RolAtspi::otro:
      break;
  }
  return "AXGroup";
}

constexpr std::string_view kSubrolDialogo = "AXDialog";
constexpr std::string_view kSubrolVentana = "AXStandardWindow";

}  // namespace

AccesibilidadLinux::AccesibilidadLinux(VentanasEwmh& ventanas, const PantallasX11& pantallas,
                                       ArbolAtspi& arbol)
    : ventanas_(ventanas), pantallas_(pantallas), arbol_(arbol) {}

ElementoAX AccesibilidadLinux::nuevo(std::unique_ptr<Objeto> o) {
  return ElementoAX::adoptar(o.release());
}

ElementoAX AccesibilidadLinux::elementoAplicacion(std::int32_t pid) {
  return nuevo(std::make_unique<Objeto>(Objeto::Tipo::aplicacion, pid, vivas_));
}

ElementoAX AccesibilidadLinux::elementoSistema() {
  return nuevo(std::make_unique<Objeto>(Objeto::Tipo::sistema, 0, vivas_));
}

ElementoAX AccesibilidadLinux::elementoVentana(VentanaX ventana) {
  auto o = std::make_unique<Objeto>(Objeto::Tipo::ventana, ventanas_.pid(ventana), vivas_);
  o->x = ventana;
  return nuevo(std::move(o));
}

ResultadoAX AccesibilidadLinux::fijarTiempoEspera(const ElementoAX& elemento, float segundos) {
  Objeto* o = objetoDe(elemento);
  if (!o || !(segundos >= 0)) return ResultadoAX::fallo;
  o->espera = segundos;
  return ResultadoAX::exito;
}

LecturaAX AccesibilidadLinux::copiarAtributo(const ElementoAX& elemento,
                                             std::string_view atributo) {
  Objeto* o = objetoDe(elemento);
  if (!o) return fallo();
  switch (o->tipo) {
    case Objeto::Tipo::sistema:
      return fallo();
    case Objeto::Tipo::aplicacion:
      return atributoAplicacion(*o, atributo);
    case Objeto::Tipo::ventana:
      return atributoVentana(*o, atributo);
    case Objeto::Tipo::nodo:
      return atributoNodo(*o, atributo);
  }
  return fallo();
}

ElementoAX AccesibilidadLinux::ventanaEnfocada(Objeto& app) {
  auto ventana = [&](VentanaX x) {
    auto o = std::make_unique<Objeto>(Objeto::Tipo::ventana, app.pid, vivas_);
    o->x = x;
    return nuevo(std::move(o));
  };
  // The window manager's word alone: it needs no process of this machine behind the window (a
  // client that names none is process 0, one on another host names a process not here).
  VentanaX activa = ventanas_.activa();
  if (activa != 0 && ventanas_.pid(activa) == app.pid) return ventana(activa);
  if (!procesoVivo(app.pid)) return {};
  // Not in front: its frontmost window that is on screen, as the application would say.
  for (VentanaX v : ventanas_.pila()) {
    if (ventanas_.pid(v) != app.pid) continue;
    auto e = ventanas_.estado(v);
    if (e && !e->oculta) return ventana(v);
  }
  // A window the window manager does not list: the application's own word for it.
  NodoAtspi nodoApp = arbol_.aplicacion(app.pid, app.espera);
  for (auto& top : arbol_.hijos(nodoApp, app.espera).value_or(std::vector<NodoAtspi>{})) {
    auto e = arbol_.estados(top, app.espera);
    if (!e || !e->activo) continue;
    auto o = std::make_unique<Objeto>(Objeto::Tipo::ventana, app.pid, vivas_);
    o->nodo = std::move(top);
    o->unido = true;
    return nuevo(std::move(o));
  }
  return {};
}

NodoAtspi AccesibilidadLinux::barraDeMenus(Objeto& app) {
  // The menu bar lives inside a window here: the focused one's first, then any other's, a few
  // levels down, breadth first.
  constexpr int kNiveles = 4;
  ElementoAX enfocada = ventanaEnfocada(app);
  std::vector<NodoAtspi> nivel;
  if (Objeto* v = objetoDe(enfocada)) {
    if (const NodoAtspi& n = unir(*v)) nivel.push_back(n);
  }
  NodoAtspi nodoApp = arbol_.aplicacion(app.pid, app.espera);
  for (auto& top : arbol_.hijos(nodoApp, app.espera).value_or(std::vector<NodoAtspi>{})) {
    nivel.push_back(std::move(top));
  }
  for (int i = 0; i < kNiveles && !nivel.empty(); ++i) {
    std::vector<NodoAtspi> siguiente;
    for (const auto& n : nivel) {
      auto rol = arbol_.rol(n, app.espera);
      if (rol == RolAtspi::barraMenus) return n;
      // Menus are not searched: a menu bar is never inside one.
      if (rol == RolAtspi::menu || rol == RolAtspi::boton || rol == RolAtspi::texto) continue;
      for (auto& h : arbol_.hijos(n, app.espera).value_or(std::vector<NodoAtspi>{})) {
        siguiente.push_back(std::move(h));
      }
    }
    nivel = std::move(siguiente);
  }
  return {};
}

const NodoAtspi& AccesibilidadLinux::unir(Objeto& v) {
  if (v.unido) return v.nodo;
  v.unido = true;
  NodoAtspi app = arbol_.aplicacion(v.pid, v.espera);
  auto tops = arbol_.hijos(app, v.espera);
  if (!tops || tops->empty()) return v.nodo;
  if (tops->size() == 1) {
    v.nodo = std::move(tops->front());
    return v.nodo;
  }
  auto titulo = ventanas_.titulo(v.x);
  std::vector<NodoAtspi> porTitulo;
  if (titulo) {
    for (const auto& t : *tops) {
      if (arbol_.nombre(t, v.espera) == titulo) porTitulo.push_back(t);
    }
  }
  if (porTitulo.size() == 1) {
    v.nodo = std::move(porTitulo.front());
    return v.nodo;
  }
  // Several windows by one title, or none by it: the one that has the focus.
  for (auto& t : porTitulo.empty() ? *tops : porTitulo) {
    auto e = arbol_.estados(t, v.espera);
    if (e && e->activo) {
      v.nodo = t;
      break;
    }
  }
  return v.nodo;
}

LecturaAX AccesibilidadLinux::atributoAplicacion(Objeto& o, std::string_view a) {
  if (a == ax::kVentanaEnfocada) {
    ElementoAX v = ventanaEnfocada(o);
    if (v) return LecturaAX::con(std::move(v));
    return procesoVivo(o.pid) ? sinValor() : fallo();
  }
  if (!procesoVivo(o.pid)) return fallo();
  if (a == ax::kRol) return LecturaAX::con("AXApplication");
  if (a == ax::kVentanas) {
    ArregloAX r;
    for (VentanaX v : ventanas_.pila()) {
      if (ventanas_.pid(v) == o.pid) r.emplace_back(elementoVentana(v));
    }
    return LecturaAX::con(std::move(r));
  }
  if (a == ax::kBarraMenus) {
    NodoAtspi barra = barraDeMenus(o);
    if (!barra) return sinValor();
    auto b = std::make_unique<Objeto>(Objeto::Tipo::nodo, o.pid, vivas_);
    b->nodo = std::move(barra);
    return LecturaAX::con(nuevo(std::move(b)));
  }
  if (a == ax::kElementoEnfocado) {
    ElementoAX v = ventanaEnfocada(o);
    Objeto* ov = objetoDe(v);
    if (!ov) return sinValor();
    ov->espera = o.espera;
    NodoAtspi foco = arbol_.enfocado(unir(*ov), o.espera);
    if (!foco) return sinValor();
    auto f = std::make_unique<Objeto>(Objeto::Tipo::nodo, o.pid, vivas_);
    f->nodo = std::move(foco);
    return LecturaAX::con(nuevo(std::move(f)));
  }
  if (a == ax::kTitulo) return valorO(arbol_.nombre(arbol_.aplicacion(o.pid, o.espera), o.espera));
  return fallo();
}

LecturaAX AccesibilidadLinux::atributoVentana(Objeto& o, std::string_view a) {
  if (o.x == 0) {
    // A top level the window manager does not list: what AT-SPI says of it.
    if (a == ax::kRol || a == ax::kSubrol || a == ax::kTitulo || a == ax::kHijos ||
        a == ax::kModal || a == ax::kPosicion || a == ax::kTamano) {
      return atributoNodo(o, a);
    }
    return fallo();
  }
  if (a == ax::kRol) return ventanas_.existe(o.x) ? LecturaAX::con(ax::kVentana.data()) : fallo();
  if (a == ax::kTitulo) return valorO(ventanas_.titulo(o.x));
  if (a == ax::kPosicion || a == ax::kTamano) {
    auto m = ventanas_.marco(o.x);
    if (!m) return fallo();
    const Rect& r = *m;
    return a == ax::kPosicion ? LecturaAX::con(r.origen()) : LecturaAX::con(r.tamano());
  }
  if (a == ax::kHijos) {
    const NodoAtspi& n = unir(o);
    if (!n || !procesoVivo(o.pid)) return fallo();
    return hijosDe(o, n, false);
  }
  auto e = ventanas_.estado(o.x);
  if (!e) return fallo();
  if (a == ax::kMinimizada) return LecturaAX::con(e->oculta);
  if (a == ax::kPantallaCompleta) return LecturaAX::con(e->pantallaCompleta);
  if (a == ax::kModal) {
    if (e->modal) return LecturaAX::con(true);
    auto s = arbol_.estados(unir(o), o.espera);
    return LecturaAX::con(s && s->modal);
  }
  if (a == ax::kSubrol) {
    // The window manager's word first: it costs no message to the application.
    if (ventanas_.tipo(o.x) == TipoVentanaX::dialogo) return LecturaAX::con(kSubrolDialogo.data());
    auto rol = arbol_.rol(unir(o), o.espera);
    return LecturaAX::con(rol == RolAtspi::dialogo ? kSubrolDialogo.data() : kSubrolVentana.data());
  }
  return fallo();
}

LecturaAX AccesibilidadLinux::hijosDe(Objeto& o, const NodoAtspi& nodo, bool deMenu) {
  auto hijos = arbol_.hijos(nodo, o.espera);
  if (!hijos) return fallo();
  bool deBarra = false;
  if (!deMenu) deBarra = arbol_.rol(nodo, o.espera) == RolAtspi::barraMenus;
  ArregloAX r;
  r.reserve(hijos->size());
  for (auto& h : *hijos) {
    auto hijo = std::make_unique<Objeto>(Objeto::Tipo::nodo, o.pid, vivas_);
    if ((deBarra || deMenu) && arbol_.rol(h, o.espera) == RolAtspi::menu) {
      hijo->vista = deBarra ? Objeto::Vista::itemBarra : Objeto::Vista::itemMenu;
    }
    hijo->nodo = std::move(h);
    r.emplace_back(nuevo(std::move(hijo)));
  }
  return LecturaAX::con(std::move(r));
}

LecturaAX AccesibilidadLinux::atributoNodo(Objeto& o, std::string_view a) {
  const NodoAtspi& n = o.nodo;
  // A role is kept a moment, and a process that quit may not have left the bus yet: the process
  // itself says at once.
  if (!n || !procesoVivo(o.pid)) return fallo();
  bool item = o.vista == Objeto::Vista::itemBarra || o.vista == Objeto::Vista::itemMenu;
  if (a == ax::kTitulo) return valorO(arbol_.nombre(n, o.espera));
  if (a == ax::kHabilitado) {
    auto e = arbol_.estados(n, o.espera);
    return e ? LecturaAX::con(e->habilitado) : fallo();
  }
  if (a == ax::kIdentificador) {
    auto id = arbol_.identificador(n, o.espera);
    return id ? LecturaAX::con(*id) : sinValor();
  }
  if (a == ax::kPosicion || a == ax::kTamano) {
    auto m = arbol_.extension(n, o.espera);
    if (!m) return fallo();
    const Rect& r = *m;
    return a == ax::kPosicion ? LecturaAX::con(r.origen()) : LecturaAX::con(r.tamano());
  }
  if (item) {
    if (a == ax::kRol) {
      return LecturaAX::con(o.vista == Objeto::Vista::itemBarra ? "AXMenuBarItem" : "AXMenuItem");
    }
    if (a == ax::kHijos) {
      auto menu = std::make_unique<Objeto>(Objeto::Tipo::nodo, o.pid, vivas_);
      menu->vista = Objeto::Vista::menu;
      menu->nodo = n;
      ArregloAX r;
      r.emplace_back(nuevo(std::move(menu)));
      return LecturaAX::con(std::move(r));
    }
    if (a == ax::kCaracterAtajo || a == ax::kModificadoresAtajo) return sinValor();
    return fallo();
  }
  if (o.vista == Objeto::Vista::menu) {
    if (a == ax::kRol) return LecturaAX::con("AXMenu");
    if (a == ax::kHijos) return hijosDe(o, n, true);
    return fallo();
  }
  if (a == ax::kCaracterAtajo || a == ax::kModificadoresAtajo) {
    auto at = arbol_.atajo(n, o.espera);
    if (!at) return sinValor();
    if (a == ax::kCaracterAtajo) return LecturaAX::con(at->caracter);
    return LecturaAX::con(NumeroAX{static_cast<double>(at->modificadores)});
  }
  if (a == ax::kHijos) return hijosDe(o, n, false);
  auto rol = arbol_.rol(n, o.espera);
  if (!rol) return fallo();
  if (a == ax::kRol) {
    bool multilinea = false;
    if (*rol == RolAtspi::texto) {
      auto e = arbol_.estados(n, o.espera);
      multilinea = e && e->multilinea;
    }
    return LecturaAX::con(std::string(rolAX(*rol, multilinea)));
  }
  if (a == ax::kSubrol) {
    if (*rol == RolAtspi::dialogo) return LecturaAX::con(kSubrolDialogo.data());
    if (*rol == RolAtspi::marco) return LecturaAX::con(kSubrolVentana.data());
    return sinValor();
  }
  if (a == ax::kModal) {
    auto e = arbol_.estados(n, o.espera);
    return e ? LecturaAX::con(e->modal) : fallo();
  }
  return fallo();
}

ResultadoAX AccesibilidadLinux::fijarAtributo(const ElementoAX& elemento, std::string_view atributo,
                                              const ValorAX& valor) {
  Objeto* o = objetoDe(elemento);
  if (!o || o->tipo != Objeto::Tipo::ventana || o->x == 0) return ResultadoAX::fallo;
  bool hecho = false;
  if (atributo == ax::kPosicion) {
    const Punto* p = valor.como<Punto>();
    if (!p) return ResultadoAX::fallo;
    hecho = ventanas_.moverRedimensionar(o->x, *p, std::nullopt);
  } else if (atributo == ax::kTamano) {
    const Tamano* t = valor.como<Tamano>();
    if (!t || t->ancho <= 0 || t->alto <= 0) return ResultadoAX::fallo;
    hecho = ventanas_.moverRedimensionar(o->x, std::nullopt, *t);
  } else if (atributo == ax::kMinimizada) {
    const bool* b = valor.como<bool>();
    if (!b) return ResultadoAX::fallo;
    hecho = *b ? ventanas_.iconificar(o->x) : ventanas_.activar(o->x);
  } else if (atributo == ax::kPantallaCompleta) {
    const bool* b = valor.como<bool>();
    if (!b) return ResultadoAX::fallo;
    hecho = ventanas_.fijarPantallaCompleta(o->x, *b);
  }
  return hecho ? ResultadoAX::exito : ResultadoAX::fallo;
}

LecturaAX AccesibilidadLinux::nombresAtributos(const ElementoAX& elemento) {
  Objeto* o = objetoDe(elemento);
  if (!o) return fallo();
  std::vector<std::string_view> nombres;
  switch (o->tipo) {
    case Objeto::Tipo::sistema:
      break;
    case Objeto::Tipo::aplicacion:
      nombres = {ax::kRol,      ax::kTitulo,     ax::kVentanaEnfocada,
                 ax::kVentanas, ax::kBarraMenus, ax::kElementoEnfocado};
      break;
    case Objeto::Tipo::ventana:
      nombres = {ax::kRol,        ax::kSubrol,           ax::kTitulo, ax::kPosicion, ax::kTamano,
                 ax::kMinimizada, ax::kPantallaCompleta, ax::kModal,  ax::kHijos};
      break;
    case Objeto::Tipo::nodo:
      nombres = {
          ax::kRol,   ax::kSubrol,   ax::kTitulo, ax::kHabilitado,    ax::kIdentificador,
          ax::kHijos, ax::kPosicion, ax::kTamano, ax::kCaracterAtajo, ax::kModificadoresAtajo};
      break;
  }
  ArregloAX r;
  for (auto n : nombres) r.emplace_back(std::string(n));
  return LecturaAX::con(std::move(r));
}

ResultadoAX AccesibilidadLinux::realizarAccion(const ElementoAX& elemento,
                                               std::string_view accion) {
  Objeto* o = objetoDe(elemento);
  if (!o || accion != ax::kPulsar || !o->nodo || !procesoVivo(o->pid)) return ResultadoAX::fallo;
  return arbol_.pulsar(o->nodo, o->espera) ? ResultadoAX::exito : ResultadoAX::fallo;
}

LecturaAX AccesibilidadLinux::elementoEnPosicion(const ElementoAX&, float, float) {
  // No hit test across applications: the window buttons it serves are the window manager's
  // here, not the application's.
  return fallo();
}

}  // namespace tramola::linux_
