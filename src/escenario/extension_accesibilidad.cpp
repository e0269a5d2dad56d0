// The running applications with their accessibility trees, the front application, the window
// list; the window, Finder, browser, alert and simple key actions.

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "escenario/extension.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::escenario {
namespace {

using sim::NodoAX;
using sim::NodoAXPtr;

// Elements nested deeper than this are refused: no real tree comes near it.
constexpr int kAnidamientoMaximo = 64;
// Upper bound for each pid in the format. It equals the largest int32_t, so a value that passes
// the range check survives the cast to 32 bits unchanged: 2147483647 is accepted, 2147483648
// refused.
constexpr std::int64_t kPidMaximo = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kNumeroVentanaMaximo = std::numeric_limits<std::uint32_t>::max();

// Attributes the tree works out by itself; `atributos` cannot give them.
const std::set<std::string, std::less<>> kAtributosDelArbol = {
    "AXChildren",      "AXPosition", "AXSize",    "AXWindow",          "AXCancelButton",
    "AXFocusedWindow", "AXWindows",  "AXMenuBar", "AXFocusedUIElement"};

// Pids of the desktop description and of the `frente` step start at 1. The `pid` arguments of the
// menu actions below are read separately and also admit 0.
std::int32_t pid(const json& j, const std::string& donde) {
  return static_cast<std::int32_t>(entero(j, donde, 1, kPidMaximo));
}

// Reads the elements of one application, checking ids across the whole desktop.
class LectorArbol {
 public:
  // Keeps a reference to the caller's set, which must outlive the reader. leerApps makes one
  // reader per application over a single set, so ids are unique across the desktop while the
  // pending `cancelar` references stay separate for each application.
  explicit LectorArbol(std::set<std::string, std::less<>>& ids) : ids_(ids) {}

  // Recurses with elemento(): each element's `hijos` come back here one level deeper. The outer
  // lists are level 0, so a list at level 65 is refused, even an empty one. Checking the level
  // before reading any element bounds the recursion on a deeply nested file.
  std::vector<NodoAXPtr> lista(const json& j, const std::string& donde, bool ventanas, int nivel) {
    if (!j.is_array()) rechazar(donde + ": se esperaba una lista de elementos");
    if (nivel > kAnidamientoMaximo)
      rechazar(donde + ": más de " + std::to_string(kAnidamientoMaximo) + " niveles de elementos");
    std::vector<NodoAXPtr> r;
    for (std::size_t i = 0; i < j.size(); ++i) {
      r.push_back(elemento(j[i], indice(donde, i), ventanas, nivel));
    }
    return r;
  }

  // Every `cancelar` must name an element of the same application.
  void comprobarReferencias(const sim::AppSim& app) const {
    // Runs only after both the menu and the windows are stored in `app`, so a `cancelar` may name
    // an element that comes later in the file or sits in the other list.
    for (const auto& [donde, id] : cancelaciones_) {
      if (!app.buscar(id)) rechazar(donde + ": la app no tiene un elemento \"" + id + "\"");
    }
  }

 private:
  // Builds one node and, through lista(), everything below it. Optional keys that are absent leave
  // the node's defaults or add no attribute. `esVentana` is true only for the direct entries of
  // `ventanas` and decides whether `enfocada` is allowed.
  NodoAXPtr elemento(const json& j, const std::string& donde, bool esVentana, int nivel) {
    soloClaves(objeto(j, donde),
               {"id", "rol", "subrol", "titulo", "identificador", "habilitado", "marco", "hijos",
                "atributos", "cancelar", "enfocada", "demora", "rechaza"},
               donde);
    if (!j.contains("id")) rechazar(donde + ": cada elemento tiene \"id\"");
    auto n = std::make_shared<NodoAX>();
    n->id = cadena(j["id"], donde + ".id");
    if (n->id.empty()) rechazar(donde + ".id: el id no puede estar vacío");
    // The id is registered before the children are read, so a descendant that repeats its
    // ancestor's id is refused as well as a repeat in another application.
    if (!ids_.insert(n->id).second) rechazar(donde + ".id: el id \"" + n->id + "\" ya está en uso");
    const std::pair<const char*, const char*> textos[] = {{"rol", "AXRole"},
                                                          {"subrol", "AXSubrole"},
                                                          {"titulo", "AXTitle"},
                                                          {"identificador", "AXIdentifier"}};
    // The short keys are stored under their accessibility attribute names. They must go in before
    // `atributos` is read, because that step detects a clash by finding the name already present.
    for (const auto& [clave, atributo] : textos) {
      if (j.contains(clave)) n->atributos.emplace(atributo, cadena(j[clave], donde + "." + clave));
    }
    if (j.contains("habilitado"))
      n->atributos.emplace("AXEnabled", booleano(j["habilitado"], donde + ".habilitado"));
    if (j.contains("marco")) n->marco = rectPantalla(j["marco"], donde + ".marco");
    // Children are never windows in the sense of `enfocada`, whatever their parent is, so the flag
    // is dropped here.
    if (j.contains("hijos")) n->hijos = lista(j["hijos"], donde + ".hijos", false, nivel + 1);
    // Comes after the short keys and `habilitado`: an element with `titulo` and also "AXTitle"
    // inside `atributos` is refused here instead of one value silently winning.
    if (j.contains("atributos")) atributos(*n, j["atributos"], donde + ".atributos");
    if (j.contains("cancelar")) {
      n->cancelar = cadena(j["cancelar"], donde + ".cancelar");
      // The target may not have been read yet, so only the reference and its path are noted;
      // comprobarReferencias() resolves them at the end of the application.
      cancelaciones_.emplace_back(donde + ".cancelar", *n->cancelar);
    }
    if (j.contains("enfocada")) {
      // The key itself is refused outside the top level of `ventanas`, even with the value false.
      if (!esVentana)
        rechazar(donde + ".enfocada: solo una de las \"ventanas\" de la app puede estar enfocada");
      n->enfocada = booleano(j["enfocada"], donde + ".enfocada");
    }
    if (j.contains("demora")) n->demora = tiempo(j["demora"], donde + ".demora");
    if (j.contains("rechaza")) {
      const auto& r = j["rechaza"];
      if (!r.is_array()) rechazar(donde + ".rechaza: se esperaba una lista de nombres");
      for (std::size_t i = 0; i < r.size(); ++i) {
        n->rechaza.insert(cadena(r[i], indice(donde + ".rechaza", i)));
      }
    }
    return n;
  }

  // Adds free-form attributes to the node. Only booleans, numbers and texts are representable;
  // null, lists and objects are refused. The function adds to what elemento() has already stored
  // and never replaces it.
  static void atributos(NodoAX& n, const json& j, const std::string& donde) {
    for (const auto& [k, v] : objeto(j, donde).items()) {
      std::string d = donde + "." + k;
      if (kAtributosDelArbol.count(k)) rechazar(d + ": este atributo sale del árbol");
      if (n.atributos.count(k)) rechazar(d + ": ya lo da una clave del elemento");
      if (v.is_boolean()) {
        n.atributos.emplace(k, v.get<bool>());
      } else if (v.is_number()) {
        // Integers and fractions alike are wrapped in NumeroAX.
        n.atributos.emplace(k, sim::NumeroAX{numero(v, d)});
      } else if (v.is_string()) {
        n.atributos.emplace(k, v.get<std::string>());
      } else {
        rechazar(d + ": se esperaba true, false, un número o un texto");
      }
    }
  }

  std::set<std::string, std::less<>>& ids_;
  // Pairs of the path of a `cancelar` key and the id it names, kept so that a late refusal can
  // still point at the offending key.
  std::vector<std::pair<std::string, std::string>> cancelaciones_;
};

// A value that is not a string equals none of the three words, so it reaches the same refusal
// without a separate type check.
PoliticaActivacion politica(const json& j, const std::string& donde) {
  if (j == "regular") return PoliticaActivacion::regular;
  if (j == "accesorio") return PoliticaActivacion::accesorio;
  if (j == "prohibida") return PoliticaActivacion::prohibida;
  rechazar(donde + ": se esperaba \"regular\", \"accesorio\" o \"prohibida\"");
}

// Reads the applications in file order and hands each one to the desktop only once it has been
// fully checked. `ids` lives for the whole list, which is what makes element ids unique between
// applications.
void leerApps(sim::Escritorio& e, const json& j, const std::string& donde) {
  if (!j.is_array()) rechazar(donde + ": se esperaba una lista de apps");
  std::set<std::string, std::less<>> ids;
  for (std::size_t i = 0; i < j.size(); ++i) {
    std::string d = indice(donde, i);
    const json& a = objeto(j[i], d);
    soloClaves(
        a, {"pid", "bundle", "nombre", "politica", "ruta", "menu", "ventanas", "foco", "demora"},
        d);
    if (!a.contains("pid")) rechazar(d + ": cada app tiene \"pid\"");
    sim::AppSim app;
    app.app.pid = pid(a["pid"], d + ".pid");
    // Compares with the applications already added, so of two with the same pid the second is the
    // one reported.
    if (e.espacio.app(app.app.pid))
      rechazar(d + ".pid: ya hay una app con pid " + std::to_string(app.app.pid));
    if (a.contains("bundle")) app.app.bundleId = cadena(a["bundle"], d + ".bundle");
    if (a.contains("nombre")) app.app.nombre = cadena(a["nombre"], d + ".nombre");
    if (a.contains("politica")) app.app.politica = politica(a["politica"], d + ".politica");
    if (a.contains("ruta")) app.ruta = cadena(a["ruta"], d + ".ruta");
    // A new reader for each application, so that a `cancelar` is checked against its own
    // application and not against another one's elements.
    LectorArbol arbol(ids);
    // Menu elements are read with the window flag off, so `enfocada` is refused in them.
    if (a.contains("menu")) app.menu = arbol.lista(a["menu"], d + ".menu", false, 0);
    if (a.contains("ventanas")) app.ventanas = arbol.lista(a["ventanas"], d + ".ventanas", true, 0);
    if (a.contains("demora")) app.demora = tiempo(a["demora"], d + ".demora");
    if (a.contains("foco")) {
      app.foco = cadena(a["foco"], d + ".foco");
      // The lookup needs `menu` and `ventanas` already in `app`; done earlier, it would refuse a
      // valid id.
      if (!app.buscar(*app.foco))
        rechazar(d + ".foco: la app no tiene un elemento \"" + *app.foco + "\"");
    }
    // Must precede the move below, which leaves `app` without its contents.
    arbol.comprobarReferencias(app);
    e.espacio.agregarApp(std::move(app));
  }
  // The first application is in front unless `frente` (read after this) says otherwise.
  if (!e.espacio.apps.empty()) e.espacio.frente = e.espacio.apps.front().app.pid;
}

void leerFrente(sim::Escritorio& e, const json& j, const std::string& donde) {
  // An explicit null means that no application is in front, which undoes the default set by
  // leerApps.
  if (j.is_null()) {
    e.espacio.frente.reset();
    return;
  }
  auto p = pid(j, donde);
  // Works because `apps` has been read by now; the section can only name an application of the
  // desktop.
  if (!e.espacio.app(p)) rechazar(donde + ": no hay una app con pid " + std::to_string(p));
  e.espacio.frente = p;
}

// The window element with that id among the windows of the application `pid`.
NodoAXPtr ventanaDe(const sim::Escritorio& e, std::int32_t p, const std::string& id,
                    const std::string& donde) {
  // Only the application's top-level windows are searched, not their descendants. The result is
  // the tree's own node, not a copy, so the window list and the accessibility tree refer to the
  // same element.
  const sim::AppSim* app = e.espacio.app(p);
  if (app) {
    for (const auto& v : app->ventanas) {
      if (v->id == id) {
        // A window list entry that points to an element has no frame of its own, so the element
        // has to supply one.
        if (!v->marco) rechazar(donde + ": la ventana \"" + id + "\" no tiene \"marco\"");
        return v;
      }
    }
  }
  // Reached both when no application has that pid and when the application has no such window.
  rechazar(donde + ": la app con pid " + std::to_string(p) + " no tiene una ventana \"" + id +
           "\"");
}

void leerVentanas(sim::Escritorio& e, const json& j, const std::string& donde) {
  if (!j.is_array()) rechazar(donde + ": se esperaba una lista de ventanas");
  // Window numbers must be unique in the whole list, also between applications.
  std::set<std::uint32_t> numeros;
  for (std::size_t i = 0; i < j.size(); ++i) {
    std::string d = indice(donde, i);
    const json& v = objeto(j[i], d);
    soloClaves(v, {"numero", "pid", "capa", "alfa", "elemento", "marco"}, d);
    if (!v.contains("numero") || !v.contains("pid"))
      rechazar(d + ": cada ventana tiene \"numero\" y \"pid\"");
    // Both sides are booleans, so equality catches the two bad cases at once: both keys given, or
    // neither.
    if (v.contains("elemento") == v.contains("marco"))
      rechazar(d + ": cada ventana tiene \"elemento\" o \"marco\", una de las dos");
    sim::VentanaListadaSim w;
    w.numero =
        static_cast<std::uint32_t>(entero(v["numero"], d + ".numero", 1, kNumeroVentanaMaximo));
    if (!numeros.insert(w.numero).second)
      rechazar(d + ".numero: ya hay una ventana " + std::to_string(w.numero));
    w.pid = pid(v["pid"], d + ".pid");
    // Layers may be negative; the bounds are those of a signed 32-bit integer.
    if (v.contains("capa")) {
      w.capa = entero(v["capa"], d + ".capa", std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max());
    }
    if (v.contains("alfa")) w.alfa = acotado(v["alfa"], d + ".alfa", 0, 1, "");
    if (v.contains("elemento")) {
      // `w.pid` has to be set before this call, since the element is searched only among the
      // windows of that application.
      w.elemento = ventanaDe(e, w.pid, cadena(v["elemento"], d + ".elemento"), d + ".elemento");
    } else {
      w.marco = rectPantalla(v["marco"], d + ".marco");
    }
    e.listaVentanas.entradas.push_back(std::move(w));
  }
}

// Queues an action that receives a window and elements: they are looked up by id when the step
// plays, as the event tap would have obtained them, and the action owns them from then on.
Hecho conElementos(std::string nombre, Diccionario args, std::string ventana,
                   std::vector<std::string> ids,
                   std::function<void(Aplicacion&, Ventana&, std::vector<ElementoAX>&)> trabajo) {
  // Everything is captured by value because the step plays long after the reader's locals are
  // gone. Playing it requires that Tramola has been started, as `c.app` is dereferenced unchecked.
  return [nombre = std::move(nombre), args = std::move(args), ventana = std::move(ventana),
          ids = std::move(ids), trabajo = std::move(trabajo)](Corrida& c) {
    Ventana v;
    // An empty id skips the lookup and leaves `v` default-constructed; pulsarBoton, which has no
    // window to give, relies on this.
    if (!ventana.empty()) v = c.e.accesibilidad.ventanaPorId(ventana);
    std::vector<ElementoAX> elementos;
    // One element per id, in the same order, so the work can count on `elementos[0]` being the
    // first id it asked for.
    for (const auto& id : ids) elementos.push_back(c.e.accesibilidad.elementoPorId(id));
    Aplicacion& app = *c.app;
    // The application is captured by reference and must outlive the queue; the window and elements
    // are copies held by the action. The lambda is mutable because the work receives them as
    // non-const references.
    app.despachador.despacharAccion(Accion{
        nombre, args, [&app, trabajo, v, elementos]() mutable { trabajo(app, v, elementos); }});
  };
}

// Each reader checks and converts its arguments when the scenario is read, so a bad one is refused
// then. Only the converted values travel in the returned Hecho; element lookups wait until the
// step plays.
void agregarAcciones(Extension& x) {
  // `x` is captured by reference, which is fine only while this function runs. The stored lambda
  // keeps just the name pointer and a function pointer, so names must be string literals and the
  // work must capture nothing.
  auto sinArgumentos = [&x](const char* nombre, void (*trabajo)(Aplicacion&)) {
    x.acciones[nombre] = [nombre, trabajo](const Diccionario& args, const std::string& donde) {
      // Called only for its check: with an empty list of names, any argument is refused.
      argumentos(args, donde, {});
      return despachar(nombre, args, trabajo);
    };
  };
  sinArgumentos("irAtrasFinder", [](Aplicacion& a) { a.finder.irAtrasFinder(); });
  sinArgumentos("renombrarEnFinder", [](Aplicacion& a) { a.finder.renombrarEnFinder(); });
  sinArgumentos("abrirEnFinder", [](Aplicacion& a) { a.finder.abrirEnFinder(); });

  x.acciones["llenarVentana"] = [](const Diccionario& args, const std::string& donde) {
    auto a = argumentos(args, donde, {"ventana", "numeroVentana"});
    std::string ventana = a.texto("ventana");
    // Zero is accepted here, although numbers in the desktop's window list start at 1.
    auto numero = static_cast<std::uint32_t>(a.entero("numeroVentana", 0, kNumeroVentanaMaximo));
    return conElementos("llenarVentana", args, ventana, {},
                        [numero](Aplicacion& app, Ventana& v, std::vector<ElementoAX>&) {
                          app.ventanas.llenarVentana(v, numero);
                        });
  };
  x.acciones["accionBotonVerde"] = [](const Diccionario& args, const std::string& donde) {
    auto a = argumentos(args, donde, {"boton", "ventana", "numeroVentana", "pantallaCompleta"});
    std::string boton = a.texto("boton");
    std::string ventana = a.texto("ventana");
    auto numero = static_cast<std::uint32_t>(a.entero("numeroVentana", 0, kNumeroVentanaMaximo));
    bool completa = a.booleano("pantallaCompleta");
    // `boton` is the only id passed, so it arrives as `e[0]`; the window travels separately in
    // `v`.
    return conElementos(
        "accionBotonVerde", args, ventana, {boton},
        [numero, completa](Aplicacion& app, Ventana& v, std::vector<ElementoAX>& e) {
          app.ventanas.accionBotonVerde(e[0], v, numero, completa);
        });
  };
  x.acciones["pulsarBoton"] = [](const Diccionario& args, const std::string& donde) {
    std::string boton = argumentos(args, donde, {"boton"}).texto("boton");
    return conElementos("pulsarBoton", args, "", {boton},
                        [](Aplicacion& app, Ventana&, std::vector<ElementoAX>& e) {
                          app.carteles.pulsarBoton(e[0]);
                        });
  };
  x.acciones["pulsarItemMenu"] = [](const Diccionario& args, const std::string& donde) {
    auto a = argumentos(args, donde, {"pid", "identificador"});
    auto p = static_cast<std::int32_t>(a.entero("pid", 0, kPidMaximo));
    std::string id = a.texto("identificador");
    // Uses despachar and not conElementos, since the item is found from the pid and identifier
    // when the action runs and no element has to be obtained beforehand.
    return despachar("pulsarItemMenu", args,
                     [p, id](Aplicacion& app) { app.ax.pulsarItemMenu(p, id); });
  };
  x.acciones["pulsarItemConAtajo"] = [](const Diccionario& args, const std::string& donde) {
    auto a = argumentos(args, donde, {"pid", "caracter", "modificadores"});
    auto p = static_cast<std::int32_t>(a.entero("pid", 0, kPidMaximo));
    std::string caracter = a.texto("caracter");
    // The whole signed 32-bit range is accepted, negative values included, so the cast loses
    // nothing.
    auto mods = static_cast<std::int32_t>(a.entero("modificadores",
                                                   std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
    return despachar("pulsarItemConAtajo", args, [p, caracter, mods](Aplicacion& app) {
      app.ax.pulsarItemConAtajo(p, caracter, mods);
    });
  };
  x.acciones["pulsarTecla"] = [](const Diccionario& args, const std::string& donde) {
    // The Mac's key code and flags, as the key the access layer posts.
    auto a = argumentos(args, donde, {"codigo", "banderas", "caracter"});
    // The bound keeps the code within 16 bits, and it is translated from the Mac's numbering while
    // reading, not when the step plays.
    auto tecla = mac::teclaDeMac(a.entero("codigo", 0, 0xFFFF));
    // The flags are read as a non-negative signed 64-bit integer, so the conversion to unsigned
    // keeps the value; the top bit cannot be given.
    auto modificadores = mac::modificadoresDeBanderas(static_cast<std::uint64_t>(
        a.entero("banderas", 0, std::numeric_limits<std::int64_t>::max())));
    // `caracter` is optional, and its absence is passed on as the null character.
    char16_t caracter = a.tiene("caracter") ? a.caracter("caracter") : u'\0';
    return despachar("pulsarTecla", args, [tecla, modificadores, caracter](Aplicacion& app) {
      app.ax.pulsarTecla(tecla, modificadores, caracter);
    });
  };
  // The rules, run on the main queue with the key-down event that the event tap would hand them;
  // whatever they take queues its own action.
  x.acciones["reglaFinder"] = [](const Diccionario& args, const std::string& donde) {
    // The event is built while reading and copied into the action, so the rule does not depend on
    // the step's JSON still existing.
    Evento e = argumentos(args, donde, {"evento"}).evento("evento");
    return despachar("reglaFinder", args, [e](Aplicacion& a) { a.finder.reglaFinder(e); });
  };
  x.acciones["reglaEsc"] = [](const Diccionario& args, const std::string& donde) {
    Evento e = argumentos(args, donde, {"evento"}).evento("evento");
    return despachar("reglaEsc", args, [e](Aplicacion& a) { a.carteles.reglaEsc(e); });
  };
}

}  // namespace

Extension extensionAccesibilidad() {
  Extension x;
  // Read in key order: `apps` comes before `frente` and `ventanas`, which refer to it.
  x.secciones["apps"] = leerApps;
  x.secciones["frente"] = leerFrente;
  x.secciones["ventanas"] = leerVentanas;
  // A step reader is not given the desktop, so only the pid's range is checked here, unlike in the
  // section. A null leaves `p` empty, and playing the step then clears the front application.
  x.pasos["frente"] = [](const json& v, double, const std::string& donde) -> Hecho {
    std::optional<std::int32_t> p;
    if (!v.is_null()) p = pid(v, donde);
    return [p](Corrida& c) { c.e.espacio.frente = p; };
  };
  agregarAcciones(x);
  return x;
}

}  // namespace tramola::escenario
