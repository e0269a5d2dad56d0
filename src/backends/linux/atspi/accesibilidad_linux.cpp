#include "backends/linux/atspi/accesibilidad_linux.h"

#include <signal.h>

#include <cerrno>

#include "backends/linux/objeto_contado_linux.h"

namespace tramola::linux_ {

class AccesibilidadLinux::Objeto final : public ObjetoContadoLinux {
 public:
  Objeto(std::int32_t pid, NodoAtspi nodo, std::shared_ptr<int> vivas)
      : ObjetoContadoLinux(std::move(vivas)), pid(pid), nodo(std::move(nodo)) {}

  const std::int32_t pid;
  const NodoAtspi nodo;  // none for the application element, which is looked up on each use
  float espera = 0;      // 0: the default
  // The window manager's word on the window in front, for its top level.
  bool dialogo = false;
  bool modal = false;
};

namespace {

using Objeto = AccesibilidadLinux::Objeto;

Objeto* objetoDe(const ElementoAX& e) {
  return dynamic_cast<Objeto*>(e.objeto());
}

bool procesoVivo(std::int32_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

ElementoAX AccesibilidadLinux::nuevo(std::int32_t pid, NodoAtspi nodo) {
  return ElementoAX::adoptar(new Objeto(pid, std::move(nodo), vivas_));
}

std::vector<ElementoAX> AccesibilidadLinux::elementos(std::int32_t pid,
                                                      std::vector<NodoAtspi> nodos) {
  std::vector<ElementoAX> r;
  r.reserve(nodos.size());
  for (auto& n : nodos) r.push_back(nuevo(pid, std::move(n)));
  return r;
}

ElementoAX AccesibilidadLinux::aplicacion(std::int32_t pid) {
  return nuevo(pid, {});
}

bool AccesibilidadLinux::fijarTiempoEspera(const ElementoAX& elemento, float segundos) {
  Objeto* o = objetoDe(elemento);
  if (!o || !(segundos >= 0)) return false;
  o->espera = segundos;
  return true;
}

const NodoAtspi* AccesibilidadLinux::nodoVivo(const ElementoAX& elemento) const {
  // A role is kept a moment, and a process that quit may not have left the bus yet: the process
  // itself says at once.
  const Objeto* o = objetoDe(elemento);
  if (!o || !o->nodo || !procesoVivo(o->pid)) return nullptr;
  return &o->nodo;
}

AccesibilidadLinux::Enfocada AccesibilidadLinux::enfocada(const Objeto& app) {
  if (app.nodo || !procesoVivo(app.pid)) return {};
  NodoAtspi nodoApp = arbol_.aplicacion(app.pid, app.espera);
  auto tops = arbol_.hijos(nodoApp, app.espera);
  if (!tops || tops->empty()) return {};
  auto activa = [&](const std::vector<NodoAtspi>& entre) -> NodoAtspi {
    for (const auto& t : entre) {
      auto e = arbol_.estados(t, app.espera);
      if (e && e->activo) return t;
    }
    return {};
  };
  VentanaAlFrente frente = ventanas_.alFrente();
  if (!frente.ventana || frente.pid != app.pid) return {activa(*tops)};
  Enfocada r{{}, frente.dialogo, frente.modal};
  if (tops->size() == 1) {
    r.nodo = std::move(tops->front());
    return r;
  }
  auto titulo = ventanas_.titulo(frente.ventana);
  std::vector<NodoAtspi> porTitulo;
  if (titulo) {
    for (const auto& t : *tops) {
      if (arbol_.nombre(t, app.espera) == titulo) porTitulo.push_back(t);
    }
  }
  // Several windows by one title, or none by it: the one that has the focus.
  r.nodo = porTitulo.size() == 1 ? std::move(porTitulo.front())
                                 : activa(porTitulo.empty() ? *tops : porTitulo);
  return r;
}

ElementoAX AccesibilidadLinux::ventanaEnfocada(const ElementoAX& app) {
  const Objeto* a = objetoDe(app);
  if (!a) return {};
  Enfocada e = enfocada(*a);
  if (!e.nodo) return {};
  ElementoAX r = nuevo(a->pid, std::move(e.nodo));
  Objeto* o = objetoDe(r);
  o->dialogo = e.dialogo;
  o->modal = e.modal;
  return r;
}

std::optional<std::vector<ElementoAX>> AccesibilidadLinux::ventanas(const ElementoAX& app) {
  const Objeto* a = objetoDe(app);
  if (!a || a->nodo || !procesoVivo(a->pid)) return std::nullopt;
  auto tops = arbol_.hijos(arbol_.aplicacion(a->pid, a->espera), a->espera);
  if (!tops) return std::nullopt;
  return elementos(a->pid, std::move(*tops));
}

ElementoAX AccesibilidadLinux::barraMenus(const ElementoAX& app) {
  const Objeto* a = objetoDe(app);
  if (!a || a->nodo || !procesoVivo(a->pid)) return {};
  // The menu bar lives inside a window here: the focused one's first, then any other's, a few
  // levels down, breadth first.
  constexpr int kNiveles = 4;
  std::vector<NodoAtspi> nivel;
  if (NodoAtspi n = enfocada(*a).nodo) nivel.push_back(std::move(n));
  NodoAtspi nodoApp = arbol_.aplicacion(a->pid, a->espera);
  for (auto& top : arbol_.hijos(nodoApp, a->espera).value_or(std::vector<NodoAtspi>{})) {
    nivel.push_back(std::move(top));
  }
  for (int i = 0; i < kNiveles && !nivel.empty(); ++i) {
    std::vector<NodoAtspi> siguiente;
    for (const auto& n : nivel) {
      auto rol = arbol_.rol(n, a->espera);
      if (rol == RolAX::barraMenus) return nuevo(a->pid, n);
      // Menus are not searched: a menu bar is never inside one.
      if (rol == RolAX::menu || rol == RolAX::boton || rol == RolAX::texto) continue;
      for (auto& h : arbol_.hijos(n, a->espera).value_or(std::vector<NodoAtspi>{})) {
        siguiente.push_back(std::move(h));
      }
    }
    nivel = std::move(siguiente);
  }
  return {};
}

ElementoAX AccesibilidadLinux::elementoEnfocado(const ElementoAX& app) {
  const Objeto* a = objetoDe(app);
  if (!a) return {};
  NodoAtspi ventana = enfocada(*a).nodo;
  if (!ventana) return {};
  NodoAtspi foco = arbol_.enfocado(ventana, a->espera);
  if (!foco) return {};
  return nuevo(a->pid, std::move(foco));
}

std::optional<std::vector<ElementoAX>> AccesibilidadLinux::hijos(const ElementoAX& elemento) {
  const Objeto* o = objetoDe(elemento);
  if (o && !o->nodo) return ventanas(elemento);
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  auto h = arbol_.hijos(*n, o->espera);
  if (!h) return std::nullopt;
  // Some toolkits (Qt) put an item in the bar for each menu, and the menu under it: the menu
  // stands for its item, as a bar's children are its menus.
  if (arbol_.rol(*n, o->espera) == RolAX::barraMenus) {
    for (auto& item : *h) {
      if (arbol_.rol(item, o->espera) != RolAX::itemMenu) continue;
      auto menu = arbol_.hijos(item, o->espera);
      if (menu && menu->size() == 1 && arbol_.rol(menu->front(), o->espera) == RolAX::menu) {
        item = std::move(menu->front());
      }
    }
  }
  return elementos(o->pid, std::move(*h));
}

std::optional<RolAX> AccesibilidadLinux::rol(const ElementoAX& elemento) {
  const Objeto* o = objetoDe(elemento);
  if (o && !o->nodo) {
    if (!procesoVivo(o->pid)) return std::nullopt;
    return RolAX::aplicacion;
  }
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  auto r = arbol_.rol(*n, o->espera);
  // A window the application calls plain and the window manager a dialog is the dialog it
  // looks like.
  if (r && o->dialogo && (*r == RolAX::marco || *r == RolAX::otro)) return RolAX::dialogo;
  return r;
}

std::optional<std::string> AccesibilidadLinux::nombre(const ElementoAX& elemento) {
  const Objeto* o = objetoDe(elemento);
  if (o && !o->nodo) {
    if (!procesoVivo(o->pid)) return std::nullopt;
    return arbol_.nombre(arbol_.aplicacion(o->pid, o->espera), o->espera);
  }
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  return arbol_.nombre(*n, o->espera);
}

std::optional<std::string> AccesibilidadLinux::identificador(const ElementoAX& elemento) {
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  return arbol_.identificador(*n, objetoDe(elemento)->espera);
}

std::optional<EstadosAX> AccesibilidadLinux::estados(const ElementoAX& elemento) {
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  const Objeto* o = objetoDe(elemento);
  auto e = arbol_.estados(*n, o->espera);
  if (!e) return std::nullopt;
  return EstadosAX{
      .habilitado = e->habilitado, .modal = e->modal || o->modal, .multilinea = e->multilinea};
}

std::optional<AtajoMenu> AccesibilidadLinux::atajo(const ElementoAX& elemento) {
  const NodoAtspi* n = nodoVivo(elemento);
  if (!n) return std::nullopt;
  return arbol_.atajo(*n, objetoDe(elemento)->espera);
}

bool AccesibilidadLinux::pulsar(const ElementoAX& elemento) {
  const NodoAtspi* n = nodoVivo(elemento);
  return n && arbol_.pulsar(*n, objetoDe(elemento)->espera);
}

}  // namespace tramola::linux_
