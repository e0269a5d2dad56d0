#include "engine/despacho_teclas.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "banco_teclado.h"
#include "engine/teclas_de_interes.h"

namespace tramola::prueba {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint64_t kCtrlOpt = kControl | kOpcion;
constexpr std::int32_t kFinder = 100;
constexpr std::int32_t kSafari = 200;
constexpr std::int32_t kEditor = 300;
constexpr std::int32_t kActualizador = 400;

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

class DespachoTeclas : public BancoTeclado {
 protected:
  DespachoTeclas() {
    ajustar(ajuste::command2Arroba.clave, true);
    ajustar(ajuste::teclasF.clave,
            Diccionario{{"5", "com.ejemplo.Editor"}, {"8", "com.ejemplo.Editor"}});
    // ⌃⌥⇧←, which the window arrangement leaves to the other rules.
    ajustar(ajuste::atajosArchivos.clave, Arreglo{Diccionario{{"tecla", 123},
                                                              {"mods", kCtrlOpt | kMayusculas},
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
  bool tomada;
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
       teclaAbajo(123, kCtrlOpt),
       true,
       {"mitadVentana"},
       true},
      {"⌃⌥← sostenida se traga sin repetir la acción",
       kEditor,
       teclaAbajo(123, kCtrlOpt, true),
       true,
       {},
       true},
      {"⌃⌥↑ llena la pantalla",
       kEditor,
       teclaAbajo(126, kCtrlOpt | kFuncion),
       true,
       {"maximizarVentana"},
       true},
      {"⌃⌥⇧← sigue hasta los atajos de archivos",
       kEditor,
       teclaAbajo(123, kCtrlOpt | kMayusculas),
       true,
       {"abrirAtajo"},
       true},
      {"⌃⌥← del propio Tramola pasa",
       kEditor,
       teclaAbajo(123, kCtrlOpt, false, true),
       false,
       {},
       true},
      {"Retorno en el Finder abre", kFinder, teclaAbajo(36), true, {"abrirEnFinder"}, false},
      {"⌥Retorno en el Finder renombra",
       kFinder,
       teclaAbajo(36, kOpcion),
       true,
       {"renombrarEnFinder"},
       false},
      {"⌃Retorno en el Finder pasa", kFinder, teclaAbajo(36, kControl), false, {}, true},
      {"Retorno en un campo de nombre pasa", kFinder, teclaAbajo(36), false, {}, false, "nombre"},
      {"Borrar sostenido vuelve atrás en cada repetición",
       kFinder,
       teclaAbajo(51, 0, true),
       true,
       {"irAtrasFinder"},
       false},
      {"Esc en un cartel lo descarta", kActualizador, teclaAbajo(53), true, {"pulsarBoton"}, false},
      {"⌘Esc pasa sin mirar la app del frente",
       kActualizador,
       teclaAbajo(53, kComando),
       false,
       {},
       true},
      {"⌃⌥D copia la última descarga",
       kEditor,
       teclaAbajo(2, kCtrlOpt),
       true,
       {"copiarDescargaReciente"},
       true},
      {"⌃⌥⇧D pasa", kEditor, teclaAbajo(2, kCtrlOpt | kMayusculas), false, {}, true},
      {"⌘2 escribe @", kEditor, teclaAbajo(19, kComando), true, {"escribirArroba"}, true},
      {"⌘⇧2 pasa", kEditor, teclaAbajo(19, kComando | kMayusculas), false, {}, true},
      {"⌘⌥2 pasa", kEditor, teclaAbajo(19, kComando | kOpcion), false, {}, true},
      {"⌘2 del propio Tramola pasa",
       kEditor,
       teclaAbajo(19, kComando, false, true),
       false,
       {},
       true},
      {"F5 en un navegador recarga", kSafari, teclaAbajo(96), true, {"recargarPagina"}, true},
      {"F5 en otra app abre la app de la fila 5",
       kEditor,
       teclaAbajo(96),
       true,
       {"abrirAppTeclaF"},
       true},
      {"F5 sin app en la fila 5 pasa", kEditor, teclaAbajo(96), false, {}, true, nullptr, true},
      {"F5 con fn es la otra función de la tecla",
       kSafari,
       teclaAbajo(96, kFuncion),
       false,
       {},
       true},
      {"176 con fn es la fila 5",
       kSafari,
       teclaAbajo(176, kFuncion),
       true,
       {"recargarPagina"},
       true},
      {"play/pausa abre la app de la fila 8", kEditor, playPausa, true, {"abrirAppTeclaF"}, true},
      {"soltar play/pausa pasa",
       kEditor,
       multimedia(tecla_multimedia::kReproducirPausar, false),
       false,
       {},
       true},
      {"play/pausa del propio Tramola pasa",
       kEditor,
       multimedia(tecla_multimedia::kReproducirPausar, true, true),
       false,
       {},
       true},
      {"una letra no la toma nadie", kEditor, teclaAbajo(0), false, {}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    acciones.clear();
    e.espacio.frente = c.frente;
    e.espacio.apps[0].foco = c.foco ? c.foco : "archivos";
    if (c.sinAppEnFila5) ajustar(ajuste::teclasF.clave, Diccionario{});
    int mensajes = e.accesibilidad.mensajes();
    EXPECT_EQ(app->manejoTaps.decidirTecla(c.evento.tipo, c.evento), c.tomada);
    if (c.sinAccesibilidad) {
      EXPECT_EQ(e.accesibilidad.mensajes(), mensajes);
    }
    // Nothing runs inside the callback.
    EXPECT_THAT(acciones, IsEmpty());
    EXPECT_EQ(ejecutadas(), c.acciones);
    if (c.sinAppEnFila5) {
      ajustar(ajuste::teclasF.clave,
              Diccionario{{"5", "com.ejemplo.Editor"}, {"8", "com.ejemplo.Editor"}});
    }
  }
}

// A platform that claims keys beforehand sees no other key: the list must hold every key press
// the chain takes, with any of these settings, outside the Finder, and nothing the chain never
// takes.
TEST_F(DespachoTeclas, LasTeclasDeInteresSonLasQueLaCadenaPuedeTomar) {
  ajustar(ajuste::escCierraCarteles.clave, true);
  ajustar(ajuste::copiarUltimaDescarga.clave, true);
  ajustar(ajuste::f5RecargaNavegador.clave, true);
  const auto& a = app->motor.ajustes();
  const auto lista = teclasDeInteres(a);
  auto enLista = [&](TeclaDeInteres::Clase clase, std::int64_t codigo, std::uint64_t mods) {
    return std::any_of(lista.begin(), lista.end(), [&](const TeclaDeInteres& t) {
      return t.clase == clase && t.codigo == codigo && t.banderas == mods;
    });
  };
  std::vector<TeclaDeInteres> tomadas;
  for (std::int32_t frente : {kEditor, kSafari, kActualizador}) {
    e.espacio.frente = frente;
    for (std::int64_t codigo = 0; codigo < 200; ++codigo) {
      for (std::uint64_t m = 0; m < 16; ++m) {
        const std::uint64_t mods = m << 17;  // every subset of Shift, Control, Option, Command
        auto d =
            decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(codigo, mods), a, app->reglasTeclas);
        if (!d.tomada) continue;
        SCOPED_TRACE("tecla " + std::to_string(codigo) + " mods " + std::to_string(mods));
        EXPECT_TRUE(enLista(TeclaDeInteres::Clase::tecla, codigo, mods));
        tomadas.push_back({TeclaDeInteres::Clase::tecla, codigo, mods});
      }
    }
    for (std::uint32_t tipo = 0; tipo < 32; ++tipo) {
      auto d = decidirTecla(tipo_evento::kDefinidoPorSistema, multimedia(tipo, true), a,
                            app->reglasTeclas);
      if (!d.tomada) continue;
      EXPECT_TRUE(enLista(TeclaDeInteres::Clase::multimedia, tipo, 0)) << "multimedia " << tipo;
      tomadas.push_back({TeclaDeInteres::Clase::multimedia, tipo, 0});
    }
  }
  for (const auto& t : lista) {
    EXPECT_TRUE(std::any_of(tomadas.begin(), tomadas.end(),
                            [&](const TeclaDeInteres& o) {
                              return o.clase == t.clase && o.codigo == t.codigo &&
                                     o.banderas == t.banderas;
                            }))
        << "nadie toma " << t.codigo << " mods " << t.banderas;
  }
  // F5 says it is the browsers' reload; the F key of row 8 and its media key do not.
  auto f5 = std::find_if(lista.begin(), lista.end(), [](const TeclaDeInteres& t) {
    return t.clase == TeclaDeInteres::Clase::tecla && t.codigo == tecla::kF5;
  });
  ASSERT_NE(f5, lista.end());
  EXPECT_TRUE(f5->recargaNavegador);
  EXPECT_EQ(std::count_if(lista.begin(), lista.end(),
                          [](const TeclaDeInteres& t) { return t.recargaNavegador; }),
            2);  // F5 and the code some keyboards send for it
}

TEST_F(DespachoTeclas, LaAccionDeUnaTeclaTomadaLlevaSusArgumentos) {
  e.espacio.frente = kEditor;
  auto d = decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(123, kCtrlOpt | kMayusculas),
                        app->motor.ajustes(), app->reglasTeclas);
  EXPECT_EQ(d, (DecisionTecla{true, AccionTecla::abrirAtajo, "/Users/ana"}));
  d = decidirTecla(tipo_evento::kDefinidoPorSistema,
                   multimedia(tecla_multimedia::kReproducirPausar, true), app->motor.ajustes(),
                   app->reglasTeclas);
  EXPECT_EQ(d, (DecisionTecla{true, AccionTecla::abrirAppTeclaF, "com.ejemplo.Editor"}));
  // The F key's application opens, in front.
  app->manejoTaps.decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(96));
  e.avanzar(0);
  auto abiertas = e.bitacora.efectos("abrirApp");
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].campos["bundle"], "com.ejemplo.Editor");
}

// Where the F keys are only themselves (Linux), an F key with an application takes its F key and
// nothing else of its row: the media key printed on it stays the desktop's.
TEST(TeclasFSoloFunciones, LaFilaTomaSoloLaTeclaF) {
  struct SinReglas final : ReglasTeclas {
    Veredicto reglaFinder(const Evento&) override { return Veredicto::pasar; }
    Veredicto reglaEsc(const Evento&) override { return Veredicto::pasar; }
    std::optional<std::string_view> buscarAtajo(const Evento&) override { return std::nullopt; }
    bool esTeclaCopiar(const Evento&) override { return false; }
    bool esNavegador() override { return false; }
    bool hayVentanaAlFrente() override { return true; }
    Accion accionTecla(AccionTecla, std::string_view) override { return {}; }
    Accion accionBotonVerde(ElementoAX, Ventana, std::uint32_t, bool) override { return {}; }
    Accion accionMostrarDock() override { return {}; }
  } reglas;
  AjustesMotor a;
  a.appsTeclasF[0] = "org.gnome.Calculator";  // F1, brightness down beside it
  a.appsTeclasF[9] = "firefox";               // F10, mute
  a.teclasFSoloFunciones = true;
  using C = TeclaDeInteres::Clase;
  EXPECT_EQ(teclasDeInteres(a),
            (std::vector<TeclaDeInteres>{{C::tecla, tecla::kF1, 0}, {C::tecla, tecla::kF10, 0}}));
  EXPECT_TRUE(decidirTecla(tipo_evento::kTeclaAbajo, teclaAbajo(tecla::kF10), a, reglas).tomada);
  EXPECT_FALSE(
      decidirTecla(tipo_evento::kDefinidoPorSistema, multimedia(7, true), a, reglas).tomada);
  EXPECT_FALSE(
      decidirTecla(tipo_evento::kDefinidoPorSistema, multimedia(3, true), a, reglas).tomada);
}

TEST(IndiceTeclaF, FilaPorCodigoEspecialOTipoMultimedia) {
  struct Fila {
    const char* nombre;
    Evento evento;
    int fila;
    int soloFunciones;  // where the F keys are only themselves (Linux)
  };
  auto sistema = [](std::int64_t data1, std::int16_t subtipo = kSubtipoTeclasAuxiliares) {
    Evento ev;
    ev.tipo = tipo_evento::kDefinidoPorSistema;
    ev.subtipo = subtipo;
    ev.data1 = data1;
    return ev;
  };
  Evento arriba = teclaAbajo(96);
  arriba.tipo = tipo_evento::kTeclaArriba;
  const Fila filas[] = {
      {"F1", teclaAbajo(122), 1, 1},
      {"F12", teclaAbajo(111), 12, 12},
      {"F5", teclaAbajo(96), 5, 5},
      {"F5 con fn", teclaAbajo(96, kFuncion), 0, 5},
      {"176 sin fn", teclaAbajo(176), 5, 0},
      {"176 con fn", teclaAbajo(176, kFuncion), 5, 0},
      {"131 se lee como 177", teclaAbajo(131, kFuncion), 4, 0},
      {"160", teclaAbajo(160), 3, 0},
      {"F5 con Control", teclaAbajo(96, kControl), 0, 0},
      {"F5 repetida", teclaAbajo(96, 0, true), 0, 0},
      {"F5 del propio Tramola", teclaAbajo(96, 0, false, true), 0, 0},
      {"una letra", teclaAbajo(0), 0, 0},
      {"soltar F5", arriba, 0, 0},
      {"play/pausa", sistema(0x100A00), 8, 0},
      {"silencio", sistema(0x70A00), 10, 0},
      {"bajar brillo", sistema(0x30A00), 1, 0},
      {"play/pausa soltada", sistema(0x100B00), 0, 0},
      {"play/pausa repetida", sistema(0x100A01), 0, 0},
      {"otro subtipo", sistema(0x100A00, 7), 0, 0},
      {"tipo multimedia sin fila", sistema(0x40A00), 0, 0},
      {"sólo cuentan los 32 bits bajos", sistema(0x7'0010'0A00), 8, 0},
  };
  for (const auto& f : filas) {
    EXPECT_EQ(indiceTeclaF(f.evento.tipo, f.evento), f.fila) << f.nombre;
    EXPECT_EQ(indiceTeclaF(f.evento.tipo, f.evento, true), f.soloFunciones) << f.nombre;
  }
}

}  // namespace
}  // namespace tramola::prueba
