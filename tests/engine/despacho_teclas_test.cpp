/*
 * Checks which key presses the chain of rules takes, which action each one leads to and which ones
 * it lets through. Most tests start the whole application on a simulated desktop and change the
 * application in front; the last two call the decision functions with no desktop at all. A key is
 * decided inside the tap's callback, but its action is only queued there, so a test has to run the
 * queue before it looks at effects. The free decidirTecla returns the decision alone, while the
 * one in manejoTaps also queues the action.
 */
#include "engine/despacho_teclas.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "banco_teclado.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::prueba {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr Modificadores kCtrlAlt = kCtrl | kAlt;
// These process ids must match the `pid` values in kEscritorio, since tests put an application in
// front by its number.
constexpr std::int32_t kFinder = 100;
constexpr std::int32_t kSafari = 200;
constexpr std::int32_t kEditor = 300;
constexpr std::int32_t kActualizador = 400;

// Each application is there for one kind of rule: the Finder for its file list, name field and
// enabled Back item, Safari as a browser, the editor as an ordinary application with a window, and
// the updater for a dialog that Esc can dismiss. The Finder has to stay first, because the table
// test reaches it as apps[0].
constexpr const char* kEscritorio = R"({
  "apps": [
    { "pid": 100, "bundle": "com.apple.finder", "nombre": "Finder", "foco": "archivos",
      "menu": [ { "id": "apple" }, { "id": "finder" }, { "id": "archivo" }, { "id": "edicion" },
                { "id": "vista" },
                { "id": "ir", "hijos": [ { "id": "menu-ir", "hijos": [
                  { "id": "atras", "habilitado": true } ] } ] } ],
      "ventanas": [ { "id": "carpeta", "rol": "AXWindow", "enfocada": true, "hijos": [
        { "id": "archivos", "rol": "AXOutline" }, { "id": "nombre", "rol": "AXTextField" } ] } ] },
    { "pid": 200, "bundle": "com.apple.Safari", "nombre": "Safari", "menu": [] },
    { "pid": 300, "bundle": "com.ejemplo.Editor", "nombre": "Editor",
      "ruta": "/Applications/Editor.app",
      "ventanas": [ { "id": "doc", "rol": "AXWindow", "enfocada": true,
                      "marco": [100, 100, 800, 600] } ] },
    { "pid": 400, "bundle": "com.ejemplo.Actualizador", "nombre": "Actualizador",
      "ventanas": [ { "id": "alerta", "rol": "AXWindow", "subrol": "AXDialog", "enfocada": true,
                      "hijos": [ { "id": "mensaje", "rol": "AXTextArea" },
                                 { "id": "ahora-no", "rol": "AXButton", "titulo": "Not Now" } ] } ] }
  ],
  "ventanas": [ { "numero": 7, "pid": 300, "elemento": "doc" } ]
})";

// The settings are written before arrancar, so the engine starts with them; ajustar needs no
// application yet, as it only writes to the preferences.
class DespachoTeclas : public BancoTeclado {
 protected:
  DespachoTeclas() {
    // Off by default, so the ⌘2 cases would all pass through without it.
    ajustar(ajuste::command2Arroba.clave, true);
    // Rows 5 and 8 both open the editor. F5 in Safari must still reload the page, which shows that
    // the browser's rule comes before the row's application.
    ajustar(ajuste::teclasF.clave,
            Diccionario{{"5", "com.ejemplo.Editor"}, {"8", "com.ejemplo.Editor"}});
    // ⌃⌥⇧←, which the window arrangement leaves to the other rules; stored as the settings keep
    // it (the Mac's code and flags).
    ajustar(ajuste::atajosArchivos.clave,
            Arreglo{Diccionario{{"tecla", mac::tecla::kFlechaIzquierda},
                                {"mods", 0xE0000},
                                {"ruta", "/Users/ana"},
                                {"etiqueta", "⌃⌥⇧←"},
                                {"excepto", Arreglo{}}}});
    arrancar(kEscritorio);
  }
};

struct Caso {
  const char* nombre;
  std::int32_t frente;
  Evento evento;
  // Whether the key is kept from the application in front. A key can be taken with no action at
  // all, as when ⌃⌥← is held down.
  bool tomada;
  // Names only, in the order they ran; the arguments are checked in a later test.
  std::vector<std::string> acciones;
  // Decided without asking anything of another application.
  bool sinAccesibilidad;
  const char* foco = nullptr;  // the Finder's focused element, when not the file list
  bool sinAppEnFila5 = false;
};

TEST_F(DespachoTeclas, CadaReglaTomaLoSuyoYDejaPasarElResto) {
  const Evento playPausa = multimedia(tecla_multimedia::kReproducirPausar, true);
  const Caso casos[] = {
      {"⌃⌥← pone la ventana a la izquierda",
       kEditor,
       teclaAbajo(KEY_LEFT, kCtrlAlt),
       true,
       {"mitadVentana"},
       true},
      {"⌃⌥← sostenida se traga sin repetir la acción",
       kEditor,
       teclaAbajo(KEY_LEFT, kCtrlAlt, true),
       true,
       {},
       true},
      {"⌃⌥↑ llena la pantalla",
       kEditor,
       teclaAbajo(KEY_UP, kCtrlAlt | kFn),
       true,
       {"maximizarVentana"},
       true},
      {"⌃⌥⇧← sigue hasta los atajos de archivos",
       kEditor,
       teclaAbajo(KEY_LEFT, kCtrlAlt | kMayus),
       true,
       {"abrirAtajo"},
       true},
      {"⌃⌥← del propio Tramola pasa",
       kEditor,
       teclaAbajo(KEY_LEFT, kCtrlAlt, false, true),
       false,
       {},
       true},
      {"Retorno en el Finder abre", kFinder, teclaAbajo(KEY_ENTER), true, {"abrirEnFinder"}, false},
      {"⌥Retorno en el Finder renombra",
       kFinder,
       teclaAbajo(KEY_ENTER, kAlt),
       true,
       {"renombrarEnFinder"},
       false},
      {"⌃Retorno en el Finder pasa", kFinder, teclaAbajo(KEY_ENTER, kCtrl), false, {}, true},
      {"Retorno en un campo de nombre pasa",
       kFinder,
       teclaAbajo(KEY_ENTER),
       false,
       {},
       false,
       "nombre"},
      {"Borrar sostenido vuelve atrás en cada repetición",
       kFinder,
       teclaAbajo(KEY_BACKSPACE, 0, true),
       true,
       {"irAtrasFinder"},
       false},
      {"Esc en un cartel lo descarta",
       kActualizador,
       teclaAbajo(KEY_ESC),
       true,
       {"pulsarBoton"},
       false},
      {"⌘Esc pasa sin mirar la app del frente",
       kActualizador,
       teclaAbajo(KEY_ESC, kSuper),
       false,
       {},
       true},
      {"⌃⌥D copia la última descarga",
       kEditor,
       teclaAbajo(KEY_D, kCtrlAlt),
       true,
       {"copiarDescargaReciente"},
       true},
      {"⌃⌥⇧D pasa", kEditor, teclaAbajo(KEY_D, kCtrlAlt | kMayus), false, {}, true},
      {"⌘2 escribe @", kEditor, teclaAbajo(KEY_2, kSuper), true, {"escribirArroba"}, true},
      {"⌘⇧2 pasa", kEditor, teclaAbajo(KEY_2, kSuper | kMayus), false, {}, true},
      {"⌘⌥2 pasa", kEditor, teclaAbajo(KEY_2, kSuper | kAlt), false, {}, true},
      {"⌘2 del propio Tramola pasa",
       kEditor,
       teclaAbajo(KEY_2, kSuper, false, true),
       false,
       {},
       true},
      {"F5 en un navegador recarga", kSafari, teclaAbajo(KEY_F5), true, {"recargarPagina"}, true},
      {"F5 en otra app abre la app de la fila 5",
       kEditor,
       teclaAbajo(KEY_F5),
       true,
       {"abrirAppTeclaF"},
       true},
      {"F5 sin app en la fila 5 pasa", kEditor, teclaAbajo(KEY_F5), false, {}, true, nullptr, true},
      {"F5 con fn es la otra función de la tecla",
       kSafari,
       teclaAbajo(KEY_F5, kFn),
       false,
       {},
       true},
      {"dictado con fn es la fila 5",
       kSafari,
       teclaAbajo(KEY_DICTATE, kFn),
       true,
       {"recargarPagina"},
       true},
      {"play/pausa abre la app de la fila 8", kEditor, playPausa, true, {"abrirAppTeclaF"}, true},
      {"play/pausa del propio Tramola pasa",
       kEditor,
       multimedia(tecla_multimedia::kReproducirPausar, true, true),
       false,
       {},
       true},
      {"una letra no la toma nadie", kEditor, teclaAbajo(KEY_A), false, {}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    acciones.clear();
    e.espacio.frente = c.frente;
    // Put back on each pass, so a case that moves the focus to the name field does not affect the
    // next one.
    e.espacio.apps[0].foco = c.foco ? c.foco : "archivos";
    if (c.sinAppEnFila5) ajustar(ajuste::teclasF.clave, Diccionario{});
    // Counted before the decision and compared before the queue runs, because the actions may send
    // accessibility messages of their own.
    int mensajes = e.accesibilidad.mensajes();
    EXPECT_EQ(app->manejoTaps.decidirTecla(c.evento.tipo, c.evento), c.tomada);
    if (c.sinAccesibilidad) {
      EXPECT_EQ(e.accesibilidad.mensajes(), mensajes);
    }
    // Nothing runs inside the callback.
    EXPECT_THAT(acciones, IsEmpty());
    // This runs the queue, so the check that nothing ran inside the callback has to come before
    // it.
    EXPECT_EQ(ejecutadas(), c.acciones);
    if (c.sinAppEnFila5) {
      // The rows are restored for the cases that follow, which need the editor on rows 5 and 8.
      ajustar(ajuste::teclasF.clave,
              Diccionario{{"5", "com.ejemplo.Editor"}, {"8", "com.ejemplo.Editor"}});
    }
  }
}

// A platform that claims keys beforehand sees no other key: the list must hold every key press
// the chain takes, with any of these settings, outside the Finder, and nothing the chain never
// takes.
TEST_F(DespachoTeclas, LasTeclasDeInteresSonLasQueLaCadenaPuedeTomar) {
  // These rules are switched on explicitly, so that the sweep covers the keys each of them can
  // take.
  ajustar(ajuste::escCierraCarteles.clave, true);
  ajustar(ajuste::copiarUltimaDescarga.clave, true);
  ajustar(ajuste::f5RecargaNavegador.clave, true);
  const auto& a = app->motor.ajustes();
  const auto lista = teclasDeInteres(a);
  // Compares the key and modifiers only; recargaNavegador is left out because the sweep has no
  // value for it and it is checked on its own below.
  auto misma = [](const TeclaDeInteres& x, const TeclaDeInteres& y) {
    return x.tecla == y.tecla && x.modificadores == y.modificadores;
  };
  std::vector<TeclaDeInteres> tomadas;
  // One ordinary application, one browser and one dialog: together they give the row, reload and
  // Esc rules a chance to take their keys.
  for (std::int32_t frente : {kEditor, kSafari, kActualizador}) {
    e.espacio.frente = frente;
    for (std::int32_t tecla = 0; tecla <= KEY_MAX; ++tecla) {
      // Every combination of the four base modifiers is a number no greater than
      // kModificadoresBase, so counting up to it misses none. Adding a key to the chain without
      // adding it to teclasDeInteres fails in this loop.
      for (Modificadores mods = 0; mods <= kModificadoresBase; ++mods) {
        // The free function queues nothing, so the sweep can try every key without opening or
        // moving anything.
        auto d =
            decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(tecla, mods), a, app->reglasTeclas);
        if (!d.tomada) continue;
        SCOPED_TRACE("tecla " + std::to_string(tecla) + " mods " + std::to_string(mods));
        const TeclaDeInteres t{tecla, mods};
        EXPECT_TRUE(std::any_of(lista.begin(), lista.end(),
                                [&](const TeclaDeInteres& o) { return misma(o, t); }));
        tomadas.push_back(t);
      }
    }
  }
  // The other direction: a listed key that none of the three applications led the chain to take
  // would be claimed for nothing.
  for (const auto& t : lista) {
    EXPECT_TRUE(std::any_of(tomadas.begin(), tomadas.end(),
                            [&](const TeclaDeInteres& o) { return misma(o, t); }))
        << "nadie toma " << t.tecla << " mods " << t.modificadores;
  }
  // F5 says it is the browsers' reload; the F key of row 8 and its media key do not.
  auto f5 = std::find_if(lista.begin(), lista.end(),
                         [](const TeclaDeInteres& t) { return t.tecla == KEY_F5; });
  // Stops the test here, since the next line dereferences the iterator.
  ASSERT_NE(f5, lista.end());
  EXPECT_TRUE(f5->recargaNavegador);
  EXPECT_EQ(std::count_if(lista.begin(), lista.end(),
                          [](const TeclaDeInteres& t) { return t.recargaNavegador; }),
            2);  // F5 and the dictation key some keyboards send for it
}

TEST_F(DespachoTeclas, LaAccionDeUnaTeclaTomadaLlevaSusArgumentos) {
  e.espacio.frente = kEditor;
  auto d = decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(KEY_LEFT, kCtrlAlt | kMayus),
                        app->motor.ajustes(), app->reglasTeclas);
  // ⌃⌥⇧← matches the stored shortcut, 0xE0000 on the left arrow, and the argument is that
  // shortcut's path. Play/pause below carries the bundle of row 8 instead.
  EXPECT_EQ(d, (DecisionTecla{true, AccionTecla::abrirAtajo, "/Users/ana"}));
  d = decidirTecla(tipo_evento::kTeclaAbajo, multimedia(KEY_PLAYPAUSE, true), app->motor.ajustes(),
                   app->reglasTeclas);
  EXPECT_EQ(d, (DecisionTecla{true, AccionTecla::abrirAppTeclaF, "com.ejemplo.Editor"}));
  // The F key's application opens, in front.
  app->manejoTaps.decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(KEY_F5));
  // Opening is queued by the tap. The single opening expected also shows that the two decisions
  // above queued none.
  e.avanzar(0);
  auto abiertas = e.bitacora.efectos("abrirApp");
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].campos["bundle"], "com.ejemplo.Editor");
}

// Where the F keys are only themselves (Linux), an F key with an application takes its F key and
// nothing else of its row: the media key printed on it stays the desktop's.
TEST(TeclasFSoloFunciones, LaFilaTomaSoloLaTeclaF) {
  // Rules that never take a key, so whatever is taken below comes from the rows in the settings
  // alone. The settings are built by hand too, with no preferences behind them.
  struct SinReglas final : ReglasTeclas {
    Veredicto reglaFinder(const Evento&) override { return Veredicto::pasar; }
    Veredicto reglaEsc(const Evento&) override { return Veredicto::pasar; }
    std::optional<std::string_view> buscarAtajo(const Evento&) override { return std::nullopt; }
    bool esTeclaCopiar(const Evento&) override { return false; }
    bool esNavegador() override { return false; }
    bool hayVentanaAlFrente() override { return true; }
    Accion accionTecla(AccionTecla, std::string_view) override { return {}; }
    Accion accionBotonVerde(ElementoAX, Ventana, std::uint32_t, bool) override { return {}; }
  } reglas;
  AjustesMotor a;
  a.appsTeclasF[0] = "org.gnome.Calculator";  // F1, brightness down beside it
  a.appsTeclasF[9] = "firefox";               // F10, mute
  a.teclasFSoloFunciones = true;
  // One entry for each row with an application, with no modifiers; with teclasFSoloFunciones off
  // the media keys of these rows would count as well.
  EXPECT_EQ(teclasDeInteres(a), (std::vector<TeclaDeInteres>{{KEY_F1, 0}, {KEY_F10, 0}}));
  EXPECT_TRUE(decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(KEY_F10), a, reglas).tomada);
  EXPECT_FALSE(
      decidirTecla(tipo_evento::kTeclaAbajo, multimedia(KEY_MUTE, true), a, reglas).tomada);
  EXPECT_FALSE(
      decidirTecla(tipo_evento::kTeclaAbajo, multimedia(KEY_BRIGHTNESSDOWN, true), a, reglas)
          .tomada);
}

TEST(IndiceTeclaF, FilaPorTeclaEspecialOMultimedia) {
  // A row of 0 means that the event belongs to no F key. Both numbers are for the same event: F5
  // with fn is 0 when the keys have two functions and 5 when they have one, while the dictation
  // key goes from 5 to 0.
  struct Fila {
    const char* nombre;
    Evento evento;
    int fila;
    int soloFunciones;  // where the F keys are only themselves (Linux)
  };
  // Only a first press counts, so a release and a repeat of keys that do have a row are built here
  // and must both give 0.
  Evento arriba = teclaAbajo(KEY_F5);
  arriba.tipo = tipo_evento::kTeclaArriba;
  Evento playRepetida = multimedia(KEY_PLAYPAUSE, true);
  playRepetida.autorepeticion = true;
  const Fila filas[] = {
      {"F1", teclaAbajo(KEY_F1), 1, 1},
      {"F12", teclaAbajo(KEY_F12), 12, 12},
      {"F5", teclaAbajo(KEY_F5), 5, 5},
      {"F5 con fn", teclaAbajo(KEY_F5, kFn), 0, 5},
      {"dictado sin fn", teclaAbajo(KEY_DICTATE), 5, 0},
      {"dictado con fn", teclaAbajo(KEY_DICTATE, kFn), 5, 0},
      {"el lanzador es la búsqueda", teclaAbajo(KEY_ALL_APPLICATIONS, kFn), 4, 0},
      {"búsqueda", teclaAbajo(KEY_SEARCH), 4, 0},
      {"vista de ventanas", teclaAbajo(KEY_SCALE), 3, 0},
      {"no molestar", teclaAbajo(kTeclaNoMolestar), 6, 0},
      {"F5 con Control", teclaAbajo(KEY_F5, kCtrl), 0, 0},
      {"F5 repetida", teclaAbajo(KEY_F5, 0, true), 0, 0},
      {"F5 del propio Tramola", teclaAbajo(KEY_F5, 0, false, true), 0, 0},
      {"una letra", teclaAbajo(KEY_A), 0, 0},
      {"soltar F5", arriba, 0, 0},
      {"play/pausa", multimedia(KEY_PLAYPAUSE, true), 8, 0},
      {"silencio", multimedia(KEY_MUTE, true), 10, 0},
      {"bajar brillo", multimedia(KEY_BRIGHTNESSDOWN, true), 1, 0},
      {"play/pausa con fn", teclaAbajo(KEY_PLAYPAUSE, kFn), 8, 0},
      {"play/pausa soltada", multimedia(KEY_PLAYPAUSE, false), 0, 0},
      {"play/pausa repetida", playRepetida, 0, 0},
      {"tecla multimedia sin fila", multimedia(KEY_EJECTCD, true), 0, 0},
  };
  for (const auto& f : filas) {
    EXPECT_EQ(indiceTeclaF(f.evento.tipo, f.evento), f.fila) << f.nombre;
    // The third argument says that the F keys are only themselves; the call above leaves it at its
    // default.
    EXPECT_EQ(indiceTeclaF(f.evento.tipo, f.evento, true), f.soloFunciones) << f.nombre;
  }
}

}  // namespace
}  // namespace tramola::prueba
