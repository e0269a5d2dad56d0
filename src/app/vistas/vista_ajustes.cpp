/*
 * Describes the settings window as a tree of nodes with trackpad, keyboard and general tabs, built
 * from the current settings and the state of the subsystems. Controls carry callbacks that write a
 * setting or call a subsystem, and the view's subscriptions turn later changes into cambio. In the
 * first two tabs a feature's rows pass through ofrecer, which drops, disables or explains them
 * according to what the desktop allows, and agregarSeccion leaves out sections that end up empty.
 * The callbacks hold references into the facilities, so those must outlive the tree. facilidadesDe
 * wires these facilities from a running application.
 */
#include "app/vistas/vista_ajustes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "app/vistas/editor_atajo.h"
#include "engine/ajustes_motor.h"
#include "lid/protocolo_zevadizi.h"
#include "platform/teclado.h"

namespace tramola {

using namespace vista;

namespace {

constexpr const char* kAjustesTrackpad =
    "x-apple.systempreferences:com.apple.Trackpad-Settings.extension";

// "A", "A y B", "A, B y C".
std::string enumerar(const std::vector<std::string>& partes) {
  std::string r;
  // The separator goes before a part, so the first has none and the last gets " y ". With three
  // parts, i = 1 adds ", " and i = 2 adds " y ".
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) r += i + 1 == partes.size() ? " y " : ", ";
    r += partes[i];
  }
  return r;
}

// The combinations that another program holds, as the running system writes them, split by what
// the window offers to change them with: the window arrows (with the modifiers `mascara`) their
// "Junto con"; a file shortcut's its editor; the rest (Ctrl+Alt+D, Super+2, Esc, the F keys) none.
struct Ajenas {
  std::vector<std::string> flechas;
  std::vector<std::string> atajos;
  std::vector<std::string> fijas;
};
// Puts each held combination in exactly one group. The arrow test comes first, so an arrow with
// the window modifiers that is also a file shortcut counts as an arrow. An arrow with other
// modifiers goes on to the shortcut test and, failing that, to fijas.
Ajenas ajenas(const FacilidadesVistas& f, Modificadores mascara) {
  Ajenas r;
  for (const auto& t : f.ajenas.lista()) {
    // Both sides of the comparison below are cut to the same modifier bits, so any other bit in
    // the event or in the stored shortcut cannot hide a match.
    const Modificadores m = t.modificadores & kModificadoresConFn;
    std::string nombre =
        combinacionVisible(f.textos, m, nombreTecla(t.tecla, "", f.textos.estiloTeclas));
    const bool flecha =
        t.tecla == KEY_LEFT || t.tecla == KEY_RIGHT || t.tecla == KEY_UP || t.tecla == KEY_DOWN;
    const auto& lista = f.atajos.lista();
    const bool deAtajo = std::any_of(lista.begin(), lista.end(), [&](const AtajoArchivo& a) {
      return a.tecla == t.tecla && (a.mods & kModificadoresConFn) == m;
    });
    (flecha && m == mascara ? r.flechas
     : deAtajo              ? r.atajos
                            : r.fijas)
        .push_back(std::move(nombre));
  }
  return r;
}

// "Otro programa ya usa A: mientras la tenga…", in the singular or the plural, then `despues`
// (its own singular and plural).
std::string lineaAjenas(const std::vector<std::string>& nombres, const std::string& cual,
                        const char* despuesUna, const char* despuesVarias) {
  // Expects at least one name: an empty list would give the plural sentence with nothing in it, so
  // callers test for that first.
  const bool una = nombres.size() == 1;
  return "Otro programa ya usa " + enumerar(nombres) + cual +
         (una ? ": mientras la tenga, no le llega a Tramola. "
              : ": mientras las tenga, no le llegan a Tramola. ") +
         (una ? despuesUna : despuesVarias);
}

// A toggle that shows a property and writes it when switched.
template <class P>
Nodo toggle(std::string id, std::string etiqueta, P& propiedad) {
  // The callback keeps a reference to the property, not a copy, so the property has to live as
  // long as the node.
  return interruptor(
      std::move(id), std::move(etiqueta), propiedad.valor(),
      [&propiedad](bool v) { propiedad.fijar(v); }, std::string(propiedad.clave()));
}

// Fills in what the selector shows but not what it does: the caller must set alCambiarEntero, or
// choosing an option writes nothing. The stored value is shown as it is, even when no option
// matches it.
template <class P>
Nodo selectorDe(std::string id, std::string etiqueta, P& propiedad, std::vector<Opcion> opciones) {
  Nodo n{.tipo = Tipo::selector, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.entero = static_cast<std::int64_t>(propiedad.valor());
  n.opciones = std::move(opciones);
  n.clave = std::string(propiedad.clave());
  return n;
}

// N of "Hoy: el N % derecho del trackpad.", with a stored value out of any sensible range shown
// as the nearest integer that fits.
std::int64_t porcentajeZona(double zona) {
  // Truncates, so 0.25 gives 25 and 0.257 gives 25 too. NaN and huge values are dealt with before
  // the cast, because converting a double that does not fit the integer type is undefined
  // behaviour.
  double n = std::trunc(zona * 100);
  if (std::isnan(n)) return 0;
  if (n >= 1e9) return 1'000'000'000;
  if (n <= -1e9) return -1'000'000'000;
  return static_cast<std::int64_t>(n);
}

// Adds the rows of the feature switched by `clave` as far as it acts on the running desktop:
// none when it cannot act there; disabled, the reason in one line after the first, when it
// cannot act yet; enabled with that line when part of it cannot.
void ofrecer(const FacilidadesVistas& f, std::vector<Nodo>& filas, std::string_view clave,
             std::vector<Nodo> nodos) {
  // An empty function counts as a feature that acts. The check for empty nodos also protects the
  // insertion below, which needs a first row to go after.
  Alcance a = f.alcance ? f.alcance(clave) : Alcance::actua();
  if (a.caso == Alcance::Caso::oculto || nodos.empty()) return;
  if (a.caso == Alcance::Caso::explicado) {
    // Runs before the reason is inserted, so the line that explains the disabled rows is not
    // disabled with them. Rows are only ever switched off here: one that arrives disabled stays so
    // even when the feature acts.
    for (auto& n : nodos) n.habilitado = false;
  }
  if (a.caso == Alcance::Caso::explicado || a.caso == Alcance::Caso::conReparo) {
    nodos.insert(nodos.begin() + 1, leyenda(std::string(clave) + "/porque", a.porque));
  }
  for (auto& n : nodos) filas.push_back(std::move(n));
}

// A section goes only when some row of it is left.
void agregarSeccion(std::vector<Nodo>& secciones, std::string id, std::string encabezado,
                    std::vector<Nodo> filas) {
  if (!filas.empty())
    secciones.push_back(seccion(std::move(id), std::move(encabezado), std::move(filas)));
}

// The division drops the remainder: 120 gives "2 h", but 90 would give "1 h". Options above 59
// therefore have to be whole hours, as 60, 120 and 240 are.
std::string minutos(std::int64_t m) {
  if (m == 0) return "Sin límite";
  if (m > 59) return std::to_string(m / 60) + " h";
  return std::to_string(m) + " min";
}

}  // namespace

Nodo filaOrden(const std::string& id, const std::string& orden, const std::string& boton,
               const std::function<void(const std::string&)>& copiar) {
  Nodo t = texto(id + "/texto", orden, Estilo::monoespaciado);
  t.ayuda = orden;
  // The parameter boton hides the function of that name, hence the qualifier. The lambda copies
  // both the command and the copy function, so the button does not depend on this call's arguments
  // still existing.
  Nodo b = vista::boton(id + "/copiar", boton, [copiar, orden] {
    if (copiar) copiar(orden);
  });
  // Beside its button while both fit a section's width; a longer command takes the whole line,
  // never cut or broken, with the button under it.
  constexpr std::size_t kLargoJuntoAlBoton = 32;
  // size() counts bytes, so an accented letter in UTF-8 weighs more than one. A command of 32
  // bytes stays beside its button; one of 33 gets its own line.
  if (orden.size() <= kLargoJuntoAlBoton)
    return hilera(id, {std::move(t), espacio(), std::move(b)});
  return pila(id, {std::move(t), hilera(id + "/boton", {espacio(), std::move(b)})});
}

std::string nombreApp(const FacilidadesVistas& f, const std::string& bundleId) {
  auto ruta = f.espacio.rutaDeApp(bundleId);
  if (!ruta) {
    // A workspace that cannot find applications (a Wayland session) still has the installed
    // applications' list: the desktop's name, never the bare identifier, where it is there.
    auto app = f.catalogo.appDeId(bundleId);
    return app && !app->nombre.empty() ? app->nombre : bundleId;
  }
  auto app = f.catalogo.app(*ruta);
  // The catalogue's name wins; the name made from the path serves when the catalogue has no entry
  // or an empty name.
  std::string nombre = app && !app->nombre.empty() ? app->nombre : f.archivos.nombreVisible(*ruta);
  // Cuts each ".app" it meets, turning "Notas.app" into "Notas". The search goes on from the place
  // of the cut, where the following text has moved to.
  for (auto p = nombre.find(".app"); p != std::string::npos; p = nombre.find(".app", p)) {
    nombre.erase(p, 4);
  }
  return nombre;
}

// With a path, the workspace's icon for the file comes first and the catalogue's second. Without
// one, the catalogue is asked by identifier, and an application unknown there has no icon.
std::optional<std::string> iconoApp(const FacilidadesVistas& f, const std::string& bundleId) {
  auto ruta = f.espacio.rutaDeApp(bundleId);
  if (!ruta) {
    auto app = f.catalogo.appDeId(bundleId);
    return app ? app->icono : std::nullopt;
  }
  if (auto icono = f.espacio.iconoDeArchivo(*ruta)) return icono;
  auto app = f.catalogo.app(*ruta);
  return app ? app->icono : std::nullopt;
}

std::optional<std::string> identificadorDeApp(const FacilidadesVistas& f, const std::string& ruta) {
  auto app = f.catalogo.app(ruta);
  // An empty identifier counts as none, so a caller that tests the result cannot store a blank
  // entry in the exceptions or on an F key.
  if (!app || app->bundleId.empty()) return std::nullopt;
  return app->bundleId;
}

// Builds the closed-lid rows: the switch and the note are there in any case, while the limits, the
// helper's state and the way to fix it appear only with the switch on. A change here is stored
// first and then passed on with tapa.actualizar().
std::vector<Nodo> filasTapaCerrada(FacilidadesVistas& f) {
  auto& a = f.ajustes;
  auto& tapa = f.tapa;
  std::vector<Nodo> filas;
  filas.push_back(interruptor(
      "tapa/activa", "Seguir despierta con la tapa cerrada", a.tapaCerradaDespierta.valor(),
      [&a, &tapa](bool v) {
        a.tapaCerradaDespierta.fijar(v);
        tapa.actualizar();
      },
      std::string(a.tapaCerradaDespierta.clave())));
  if (a.tapaCerradaDespierta.valor()) {
    // Makes the handler for one selector. Capturing p by reference binds the handler to the
    // setting itself, not to this call's parameter, so it still works after elegir and the whole
    // function have returned.
    auto elegir = [&tapa](PropiedadAjuste<std::int64_t>& p) {
      return [&p, &tapa](std::int64_t v) {
        p.fijar(v);
        tapa.actualizar();
      };
    };
    std::vector<Opcion> bateria;
    // The values are minutes, with 0 for no limit. This list writes 60 as "60 min", while the one
    // for mains power goes through minutos and shows it as "1 h".
    for (std::int64_t m : {5, 10, 15, 30, 60}) bateria.push_back({std::to_string(m) + " min", m});
    bateria.push_back({"Sin límite", 0});
    std::vector<Opcion> enchufada;
    for (std::int64_t m : {15, 30, 60, 120, 240}) enchufada.push_back({minutos(m), m});
    enchufada.push_back({"Sin límite", 0});
    std::vector<Opcion> minima;
    for (std::int64_t p : {10, 20, 30}) minima.push_back({std::to_string(p) + " %", p});
    minima.push_back({"Sin corte", 0});

    Nodo n = selectorDe("tapa/bateria", "Con batería, se duerme a los", a.tapaMinutosBateria,
                        std::move(bateria));
    n.alCambiarEntero = elegir(a.tapaMinutosBateria);
    filas.push_back(std::move(n));
    n = selectorDe("tapa/enchufada", "Enchufada, se duerme a los", a.tapaMinutosEnchufada,
                   std::move(enchufada));
    n.alCambiarEntero = elegir(a.tapaMinutosEnchufada);
    filas.push_back(std::move(n));
    n = selectorDe("tapa/minima", "Con batería baja, dormir al", a.tapaBateriaMinima,
                   std::move(minima));
    n.alCambiarEntero = elegir(a.tapaBateriaMinima);
    filas.push_back(std::move(n));

    using Caso = TapaCerrada::EstadoZevadizi::Caso;
    const auto& e = tapa.estado();
    std::string linea;
    // Where the helper comes installed, the section says what is missing and how to fix it;
    // there is no page of the system to send the user to.
    std::optional<Indicacion> indicacion;
    // Chooses the ordinary status line. An indicacion, set here or just after, replaces that line
    // when the row is built, so linea is only what shows when there is no instruction to give.
    switch (e.caso) {
      case Caso::falta:
        linea = e.texto;
        break;
      case Caso::listo:
        // Active only as far as the helper's last answer says: one that cannot change the
        // system's sleep keeps nothing awake.
        if (auto l = leerLineaEstado(e.texto); l && !l->controlaReposo) {
          indicacion = f.textos.tapaSinControl;
        }
        linea = "Activo.";
        break;
      case Caso::instalando:
        linea = "Instalando el ayudante…";
        break;
      case Caso::apagado:
        linea = "Apagado: al cerrar la tapa se duerme, como siempre.";
        break;
    }
    if (e.caso == Caso::falta && f.textos.ayudanteFalta) indicacion = f.textos.ayudanteFalta();
    filas.push_back(leyenda("tapa/estado", indicacion ? indicacion->texto : linea));
    // At most one remedy is offered: the command to copy when the instruction has one, or the
    // login-items button when the helper is missing and the texts bring no instruction of their
    // own for it. An instruction without a command gets neither.
    if (indicacion && !indicacion->orden.empty()) {
      filas.push_back(
          filaOrden("tapa/orden", indicacion->orden, f.textos.botonCopiarOrden, f.copiarTexto));
    } else if (e.caso == Caso::falta && !f.textos.ayudanteFalta) {
      filas.push_back(boton("tapa/items", "Abrir Ítems de inicio",
                            [&z = f.zevadizi] { z.abrirItemsDeInicio(); }));
    }
  }
  filas.push_back(leyenda("tapa/nota", f.textos.notaTapa));
  return filas;
}

// atajos_ keeps a reference to this object's own f_, not to the parameter, so f_ has to be
// initialised before it, and it and the subscriptions are tied to this object's address.
VistaAjustes::VistaAjustes(FacilidadesVistas f)
    : f_(std::move(f)), atajos_(f_, [this] { cambio(); }) {
  observados_.push_back(f_.ajustes.suscribir([this] { cambio(); }));
  observados_.push_back(f_.atajos.suscribir([this] { cambio(); }));
  observados_.push_back(f_.tapa.suscribir([this] { cambio(); }));
  // These sources may come without a way to subscribe, and calling an empty std::function throws
  // std::bad_function_call, so each is tested first.
  if (f_.permiso.suscribir) observados_.push_back(f_.permiso.suscribir([this] { cambio(); }));
  if (f_.ajenas.suscribir) observados_.push_back(f_.ajenas.suscribir([this] { cambio(); }));
  if (f_.actualizaciones.suscribir) {
    observados_.push_back(f_.actualizaciones.suscribir([this] { cambio(); }));
  }
}

Nodo VistaAjustes::describir() {
  return ventana("Tramola", kAnchoVentanaAjustes, kAltoVentanaAjustes,
                 {pestanaTrackpad(), pestanaTeclado(), pestanaGeneral()});
}

// Gathers the rows by number of fingers and builds the sections at the end, once ofrecer has
// decided what is left. The system section has its note in any case, so the tab cannot come out
// empty.
Nodo VistaAjustes::pestanaTrackpad() {
  auto& a = f_.ajustes;
  const auto& t = f_.textos;
  std::vector<Nodo> tres;
  ofrecer(f_, tres, a.clickMedio.clave(),
          {toggle("clickMedio", "Toque: click del botón del medio", a.clickMedio)});
  ofrecer(f_, tres, a.missionControl.clave(),
          {toggle("missionControl", t.missionControl, a.missionControl)});
  std::vector<Nodo> brillo;
  brillo.push_back(toggle("brillo", "Arriba / abajo en el borde derecho: brillo", a.brillo));
  // The width slider is offered only while the gesture is on. It spans 0.1 to 0.4 in steps of
  // 0.05, and the line under it states the stored value: 0.25 reads as 25 %, and a value outside
  // the slider's range is still reported.
  if (a.brillo.valor()) {
    Nodo d{.tipo = Tipo::deslizador, .id = "zonaBrillo"};
    d.real = a.zonaBrillo.valor();
    d.minimo = 0.1;
    d.maximo = 0.4;
    d.paso = 0.05;
    d.etiquetaMinimo = "10 %";
    d.etiquetaMaximo = "40 %";
    d.ancho = 200;
    d.clave = std::string(a.zonaBrillo.clave());
    d.alCambiarReal = [&a](double v) { a.zonaBrillo.fijar(v); };
    brillo.push_back(fila("zonaBrillo/fila", "Ancho de la zona de brillo", {std::move(d)}));
    brillo.push_back(leyenda("zonaBrillo/hoy",
                             "Hoy: el " + std::to_string(porcentajeZona(a.zonaBrillo.valor())) +
                                 " % derecho del " + t.nombreTrackpad + "."));
  }
  ofrecer(f_, tres, a.brillo.clave(), std::move(brillo));

  std::vector<Nodo> cuatro;
  ofrecer(f_, cuatro, a.pausa.clave(), {toggle("pausa", "Toque: pausa / reproduce", a.pausa)});
  ofrecer(f_, cuatro, a.volumen.clave(), {toggle("volumen", "Arriba / abajo: volumen", a.volumen)});
  std::vector<Nodo> canciones;
  canciones.push_back(toggle("canciones", "A los costados: cambiar de canción", a.canciones));
  if (a.canciones.valor()) {
    Nodo r{.tipo = Tipo::selector, .id = "direccion", .etiqueta = "Dirección"};
    r.radio = true;
    // A yes-or-no setting shown as two radio options, so it travels as a number: 1 means that left
    // goes to the next song, 0 that right does. The handler turns it back with v != 0.
    r.entero = a.cancionesIzquierdaSiguiente.valor() ? 1 : 0;
    r.opciones = {{"Hacia la izquierda: siguiente", 1}, {"Hacia la derecha: siguiente", 0}};
    r.clave = std::string(a.cancionesIzquierdaSiguiente.clave());
    r.alCambiarEntero = [&a](std::int64_t v) { a.cancionesIzquierdaSiguiente.fijar(v != 0); };
    canciones.push_back(std::move(r));
  }
  ofrecer(f_, cuatro, a.canciones.clave(), std::move(canciones));

  std::vector<Nodo> ventanas;
  ofrecer(f_, ventanas, a.botonVerdeInvertido.clave(),
          {toggle("botonVerde", "Botón verde al revés", a.botonVerdeInvertido),
           leyenda("botonVerde/nota", t.notaBotonVerde)});

  std::vector<Nodo> sistema;
  sistema.push_back(leyenda("sistema/nota", t.notaGestosSistema));
  std::function<void()> abrir = [&e = f_.espacio] { e.abrirUrl(kAjustesTrackpad); };
  // The optional and the function inside it are separate questions. No value keeps the default
  // address; a value replaces it even when the function is empty, and the next test then leaves
  // the button out.
  if (f_.abrirAjustesTrackpad) abrir = *f_.abrirAjustesTrackpad;
  if (abrir) sistema.push_back(boton("sistema/abrir", t.botonAjustesTrackpad, std::move(abrir)));

  std::vector<Nodo> secciones;
  agregarSeccion(secciones, "tres", "Tres dedos", std::move(tres));
  agregarSeccion(secciones, "cuatro", "Cuatro dedos", std::move(cuatro));
  agregarSeccion(secciones, "ventanasTrackpad", "Ventanas", std::move(ventanas));
  agregarSeccion(secciones, "sistema", "", std::move(sistema));
  return pestana("trackpad", t.pestanaTrackpad, "hand.draw", std::move(secciones));
}

// Describes one F key, with its application and the buttons to change or clear it, or a button to
// choose one. The callbacks carry the key's number and not the identifier, which is a reference
// into the settings' map and may be gone by the time they run.
Nodo VistaAjustes::describir(const FilaTeclaF& fila) {
  auto n = fila.numero;
  auto id = "f" + std::to_string(n);
  Nodo nombre = texto(id + "/tecla", "F" + std::to_string(n), Estilo::monoespaciado);
  nombre.ancho = 36;
  std::vector<Nodo> hijos;
  hijos.push_back(std::move(nombre));
  auto asignada = fila.ajustes.teclasF().find(n);
  if (asignada != fila.ajustes.teclasF().end()) {
    const auto& bundle = asignada->second.bundleId;
    if (auto i = iconoApp(f_, bundle)) hijos.push_back(icono(id + "/icono", *i, 20));
    hijos.push_back(texto(id + "/app", nombreApp(f_, bundle)));
    hijos.push_back(espacio());
    hijos.push_back(boton(id + "/cambiar", "Cambiar…", [this, n] { elegirAppTeclaF(n); }));
    hijos.push_back(botonSimbolo(id + "/borrar", "xmark.circle",
                                 [&a = fila.ajustes, n] { a.asignarTeclaF(n, std::nullopt); }));
  } else {
    hijos.push_back(texto(id + "/app", "Sin asignar", Estilo::secundario));
    hijos.push_back(espacio());
    hijos.push_back(boton(id + "/elegir", "Elegir app…", [this, n] { elegirAppTeclaF(n); }));
  }
  return hilera(id, std::move(hijos));
}

// Cancelling the panel or choosing a file without an identifier leaves the current assignment as
// it was.
void VistaAjustes::elegirAppTeclaF(std::int64_t numero) {
  auto ruta = f_.panel.elegirApp(PedidoApp{.titulo = "Elegí la app para F" + std::to_string(numero),
                                           .carpetaInicial = f_.textos.carpetaApps});
  if (!ruta) return;
  if (auto id = identificadorDeApp(f_, *ruta)) f_.ajustes.asignarTeclaF(numero, *id);
}

Nodo VistaAjustes::pestanaTeclado() {
  auto& a = f_.ajustes;
  const auto& t = f_.textos;
  std::vector<Nodo> teclasF;
  std::vector<Nodo> filasF;
  // One row for each key from F1 to F12, with the note last. When there is a reason to show,
  // ofrecer puts it second, right under the F1 row.
  for (std::int64_t n = 1; n <= 12; ++n) filasF.push_back(describir(FilaTeclaF{n, a}));
  filasF.push_back(leyenda("teclasF/fn", t.notaTeclasF));
  ofrecer(f_, teclasF, ajuste::teclasF.clave, std::move(filasF));
  ofrecer(f_, teclasF, a.f5RecargaNavegador.clave(),
          {toggle("f5Recarga", "F5 recarga la página en el navegador", a.f5RecargaNavegador),
           leyenda("f5Recarga/nota", t.notaF5)});

  // Worked out once with the modifiers now stored, then used in two places: the arrows warn beside
  // "Junto con", and the other groups fill the section of taken combinations. Choosing other
  // modifiers therefore moves an arrow from one group to another.
  const Ajenas ocupadas = ajenas(f_, derivarMascaraVentanas(a.atajosVentanasTeclas.valor()));
  std::vector<Nodo> ventanas;
  std::vector<Nodo> acomodar;
  acomodar.push_back(
      toggle("atajosVentanas", "Acomodar ventanas con las flechas", a.atajosVentanas));
  // With the switch off the selector and its warnings go too, so arrows held by another program
  // are not mentioned while nothing here would use them.
  if (a.atajosVentanas.valor()) {
    std::vector<Opcion> opciones;
    for (const auto& o : t.opcionesTeclasVentanas) opciones.push_back({o.etiqueta, o.valor});
    Nodo s = selectorDe("atajosVentanasTeclas", "Junto con", a.atajosVentanasTeclas,
                        std::move(opciones));
    s.alCambiarEntero = [&a](std::int64_t v) { a.atajosVentanasTeclas.fijar(v); };
    acomodar.push_back(std::move(s));
    acomodar.push_back(leyenda("atajosVentanas/nota", t.notaTeclasVentanas));
    if (derivarMascaraVentanas(a.atajosVentanasTeclas.valor()) == kAlt) {
      acomodar.push_back(
          texto("atajosVentanas/opcion", t.avisoSoloOpcion, Estilo::leyenda, Color::naranja));
    }
    if (!ocupadas.flechas.empty()) {
      acomodar.push_back(texto(
          "atajosVentanas/ajenas",
          "Otro programa ya usa " + enumerar(ocupadas.flechas) +
              " (suele ser el gestor de ventanas): así no se acomodan las ventanas. Elegí otra "
              "combinación en «Junto con», o liberala en ese programa.",
          Estilo::leyenda, Color::naranja));
    }
  }
  ofrecer(f_, ventanas, a.atajosVentanas.clave(), std::move(acomodar));

  std::vector<Nodo> otros;
  ofrecer(f_, otros, a.toqueCommandDock.clave(),
          {toggle("dock", t.filaDock, a.toqueCommandDock), leyenda("dock/nota", t.notaDock)});
  ofrecer(f_, otros, a.command2Arroba.clave(), {toggle("arroba", t.filaArroba, a.command2Arroba)});
  ofrecer(f_, otros, a.bloqMayusSinDemora.clave(),
          {interruptor(
               "bloqMayus", "Bloq Mayús sin demora", a.bloqMayusSinDemora.valor(),
               [&a, ajustar = f_.ajustarBloqMayus](bool v) {
                 // The value is stored before ajustar runs, because that function applies the
                 // change the switch has just saved.
                 a.bloqMayusSinDemora.fijar(v);
                 ajustar();
               },
               std::string(a.bloqMayusSinDemora.clave())),
           leyenda("bloqMayus/nota", t.notaBloqMayus)});
  ofrecer(f_, otros, a.escCierraCarteles.clave(),
          {toggle("esc", "Esc cierra los carteles", a.escCierraCarteles),
           leyenda("esc/nota",
                   "En los avisos que no le hacen caso a Esc (como \"se cerró "
                   "inesperadamente\"), Esc aprieta Ignorar, Cancelar o Ahora no. Nunca "
                   "aprieta otro botón.")});
  std::vector<Nodo> descarga;
  descarga.push_back(toggle("descarga", t.filaDescarga, a.copiarUltimaDescarga));
  descarga.push_back(leyenda("descarga/nota", t.notaDescarga));
  auto url = a.urlCarpetaDescarga();
  // Without a stored folder the name is left empty and has no tooltip, but the button to choose
  // one remains.
  Nodo carpeta = texto("carpeta/nombre", url ? f_.archivos.nombreVisible(url->ruta) : "");
  if (url) carpeta.ayuda = url->ruta;
  Nodo filaCarpeta = fila("carpeta", "Carpeta",
                          {std::move(carpeta), boton("carpeta/elegir", "Elegir…",
                                                     [&a] { a.elegirCarpetaDescarga(); })});
  // With the switch off the folder row stays in view but disabled. ofrecer cannot undo this, as it
  // never enables a row.
  filaCarpeta.habilitado = a.copiarUltimaDescarga.valor();
  descarga.push_back(std::move(filaCarpeta));
  ofrecer(f_, otros, a.copiarUltimaDescarga.clave(), std::move(descarga));
  ofrecer(f_, otros, a.finderEnterAbre.clave(),
          {toggle("finderEnter", t.filaFinderEnter, a.finderEnterAbre),
           leyenda("finderEnter/nota", t.notaFinderEnter)});
  ofrecer(f_, otros, a.finderBorrarAtras.clave(),
          {toggle("finderBorrar", t.filaFinderBorrar, a.finderBorrarAtras),
           leyenda("finderBorrar/nota", t.notaFinderBorrar)});

  std::vector<Nodo> secciones;
  std::vector<Nodo> filasAjenas;
  // The two warnings differ in the remedy. Combinations in fijas can only be freed in the other
  // program, while a file shortcut can also be recorded again in its editor.
  if (!ocupadas.fijas.empty()) {
    filasAjenas.push_back(texto(
        "ajenas/nota",
        lineaAjenas(ocupadas.fijas, "", "Liberala en ese programa.", "Liberalas en ese programa."),
        Estilo::leyenda, Color::naranja));
  }
  if (!ocupadas.atajos.empty()) {
    filasAjenas.push_back(
        texto("ajenas/atajos",
              lineaAjenas(ocupadas.atajos,
                          ocupadas.atajos.size() == 1 ? ", de un atajo a archivos"
                                                      : ", de atajos a archivos",
                          "Liberala en ese programa o grabale otra combinación al atajo (Editar).",
                          "Liberalas en ese programa o grabales otras combinaciones a los atajos "
                          "(Editar)."),
              Estilo::leyenda, Color::naranja));
  }
  agregarSeccion(secciones, "ajenas", "Combinaciones ocupadas", std::move(filasAjenas));
  agregarSeccion(secciones, "teclasF", "Teclas F: abrir una app", std::move(teclasF));
  Nodo atajos = atajos_.describir();
  // Takes the rows out of the finished section so that they can pass through ofrecer like the
  // others and then go back in. The clear() matters because a moved-from vector has no guaranteed
  // contents. If nothing comes back, the section is left out.
  std::vector<Nodo> filasAtajos = std::move(atajos.hijos);
  atajos.hijos.clear();
  ofrecer(f_, atajos.hijos, ajuste::atajosArchivos.clave, std::move(filasAtajos));
  if (!atajos.hijos.empty()) secciones.push_back(std::move(atajos));
  agregarSeccion(secciones, "ventanasTeclado", "Ventanas", std::move(ventanas));
  agregarSeccion(secciones, "otros", "Otros", std::move(otros));
  return pestana("teclado", "Teclado", "keyboard", std::move(secciones));
}

// Shows permission, closed lid, start at login, updates and state. These sections skip
// agregarSeccion, as each has at least one row in every case; only the one for quitting depends on
// something being set.
Nodo VistaAjustes::pestanaGeneral() {
  auto& a = f_.ajustes;
  const auto& t = f_.textos;
  std::vector<Nodo> permiso;
  std::string orden = f_.permiso.orden ? f_.permiso.orden() : std::string();
  // Three cases in order: granted, granted by a command the user runs, and granted by asking
  // through a button. The command counts only while the permission is missing, so it disappears
  // once the permission is there.
  if (f_.permiso.concedido()) {
    permiso.push_back(
        fila("permiso/fila", t.filaPermiso,
             {simbolo("permiso/simbolo", "checkmark.circle.fill", Color::verde),
              texto("permiso/concedido", "Concedido", Estilo::cuerpo, Color::verde)}));
    // The missing-touchpad warning needs both a text for it and a count of zero, and it waits
    // until the permission is granted.
    if (!t.sinTouchpad.empty() && f_.cantidadTrackpads() == 0) {
      permiso.push_back(
          texto("permiso/sinTouchpad", t.sinTouchpad, Estilo::leyenda, Color::naranja));
    }
    permiso.push_back(leyenda("permiso/nota", t.notaPermiso));
  } else if (!orden.empty()) {
    // Granted by a command: the command itself, to copy, and what to do after it.
    permiso.push_back(fila("permiso/fila", t.filaPermiso,
                           {texto("permiso/falta", "Falta", Estilo::cuerpo, Color::naranja)}));
    permiso.push_back(filaOrden("permiso/orden", orden, t.botonCopiarOrden, f_.copiarTexto));
    permiso.push_back(
        leyenda("permiso/nota", t.notaPermisoFalta.empty() ? t.notaPermiso : t.notaPermisoFalta));
  } else {
    permiso.push_back(
        fila("permiso/fila", t.filaPermiso,
             {boton("permiso/pedir", "Dar permiso…", [p = f_.permiso.pedirPermiso] { p(); })}));
    permiso.push_back(leyenda("permiso/nota", t.notaPermiso));
  }

  std::vector<Nodo> arranque;
  arranque.push_back(interruptor("arranque/activo", "Arrancar al iniciar sesión",
                                 a.arrancaAlIniciarSesion(),
                                 [&a](bool v) { a.cambiarArranque(v); }));

  std::vector<Nodo> actualizaciones;
  const auto& u = f_.actualizaciones;
  // The controls appear only with a controller. Without one, a text about updates from the system
  // takes their place, and failing that the line for a development copy.
  if (u.hayControlador()) {
    actualizaciones.push_back(interruptor("actualizaciones/auto",
                                          "Buscar actualizaciones automáticamente",
                                          u.buscaAutomaticamente(), u.fijarBuscaAutomaticamente));
    actualizaciones.push_back(
        boton("actualizaciones/buscar", "Buscar ahora", [b = u.buscarActualizaciones] { b(); }));
  } else if (!t.actualizacionesDelSistema.empty()) {
    actualizaciones.push_back(leyenda("actualizaciones/sistema", t.actualizacionesDelSistema));
  } else {
    actualizaciones.push_back(leyenda("actualizaciones/desarrollo",
                                      "Esta copia es de desarrollo: no busca actualizaciones."));
  }

  std::vector<Nodo> estado;
  estado.push_back(fila("trackpads", t.filaTrackpads,
                        {texto("trackpads/cantidad", std::to_string(f_.cantidadTrackpads()))}));
  estado.push_back(fila("version", "Versión", {texto("version/texto", f_.version)}));

  std::vector<Nodo> secciones = {
      seccion("permiso", "Permiso", std::move(permiso)),
      seccion("tapa", "Tapa cerrada", filasTapaCerrada(f_)),
      seccion("arranque", "Arranque", std::move(arranque)),
      seccion("actualizaciones", "Actualizaciones", std::move(actualizaciones)),
      seccion("estado", "Estado", std::move(estado))};
  // An empty function means no section. The button keeps its own copy of the function, so it does
  // not reach back into the view.
  if (f_.salir) {
    secciones.push_back(seccion(
        "salir", "",
        {leyenda(
             "salir/nota",
             "Al cerrar esta ventana Tramola sigue andando. Salir la cierra del todo, hasta que "
             "la vuelvas a abrir."),
         hilera("salir", {espacio(), boton("salir/boton", "Salir", [s = f_.salir] { s(); })})}));
  }
  return pestana("general", "General", "gearshape", std::move(secciones));
}

}  // namespace tramola

namespace tramola {

FacilidadesVistas facilidadesDe(Aplicacion& app) {
  const auto& p = app.plataforma();
  // The reference members must be bound when the struct is created, so they go in this
  // initialiser; the callbacks and values are filled in afterwards. Whatever is not assigned keeps
  // its default: no combinations held by others, every feature acting, a copy button that does
  // nothing and no quit section.
  FacilidadesVistas f{.ajustes = app.ajustes(),
                      .atajos = app.atajosArchivos(),
                      .tapa = app.tapaCerrada,
                      .espacio = p.espacio,
                      .archivos = p.archivos,
                      .panel = p.panel,
                      .catalogo = p.catalogoApps,
                      .zevadizi = p.zevadizi,
                      .monitorTeclas = app.monitorTeclas};
  EstadoPermiso& permiso = app.permiso();
  // Capturing the local reference binds the callback to the application's own object, so it stays
  // valid after this function returns, for as long as the application lives. The update callbacks
  // below work in the same way.
  f.permiso.concedido = [&permiso] { return permiso.concedido(); };
  f.permiso.suscribir = [&permiso](std::function<void()> alCambiar) {
    return permiso.suscribir(std::move(alCambiar));
  };
  f.permiso.pedirPermiso = [&permiso] { permiso.pedirPermiso(); };
  f.permiso.orden = [&permiso] { return permiso.orden(); };
  // The texts are copied, as is the version below, so later changes in the application do not
  // reach these facilities. State read through the callbacks is fresh on each call.
  f.textos = app.textos;
  Actualizaciones& act = app.actualizaciones();
  f.actualizaciones.hayControlador = [&act] { return act.hayControlador(); };
  f.actualizaciones.buscaAutomaticamente = [&act] { return act.buscaAutomaticamente(); };
  f.actualizaciones.fijarBuscaAutomaticamente = [&act](bool si) {
    act.fijarBuscaAutomaticamente(si);
  };
  f.actualizaciones.buscarActualizaciones = [&act] { act.buscarActualizaciones(); };
  f.actualizaciones.suscribir = [&act](std::function<void()> alCambiar) {
    return act.suscribir(std::move(alCambiar));
  };
  f.ajustarBloqMayus = [&app] { app.bloqMayus.ajustar(false); };
  f.cantidadTrackpads = [&app] { return app.motor.cantidadTrackpads(); };
  f.version = p.instancia.versionCorta().value_or("");
  return f;
}

}  // namespace tramola
