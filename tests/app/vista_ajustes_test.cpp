/*
 * Drives the settings window and the permission window without drawing them: each view describes
 * itself as a tree of nodes, and the tests look nodes up by id, call their callbacks and compare
 * the tree's text form. A described tree is a snapshot, so after a change the tests ask the view
 * for a new one before looking again. The bench supplies the settings, preferences, panels and
 * system services behind the views, and the tests read it to see what a callback did.
 * Subscriptions count the notices that tell an open window to describe itself again.
 */
#include "app/vistas/vista_ajustes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "app/banco_vistas.h"
#include "platform/teclado.h"

namespace tramola {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vista::comoTexto;
using vista::Nodo;

class VistaAjustesTest : public ::testing::Test {
 protected:
  // Counts each notice of change from the view. The counter's initializer runs before this body,
  // so it starts at 0 even though it is declared after the subscription.
  VistaAjustesTest() {
    suscripcion = v.suscribir([this] { ++avisos; });
  }
  // The result refers into `raiz`. When `raiz` is a temporary, use the result within the same
  // expression; to keep a node longer, hold the tree in a variable first. A missing id records a
  // failure and yields a shared empty node, so the test goes on to its remaining checks instead of
  // dereferencing null.
  const Nodo& nodo(const Nodo& raiz, std::string_view id) {
    const Nodo* n = vista::buscar(raiz, id);
    if (!n) ADD_FAILURE() << "no hay " << id;
    static const Nodo vacio;
    return n ? *n : vacio;
  }
  // Takes the tree by value, so it lives while the section is looked up and turned into text; the
  // returned string depends on neither.
  std::string seccion(Nodo pestana, std::string_view id) { return comoTexto(nodo(pestana, id)); }

  // The order of these members matters: `v` is built from `b`, and destruction runs backwards, so
  // the subscription goes first, then the view, then the bench it works on.
  BancoVistas b;
  VistaAjustes v{b.facilidades()};
  Suscripcion suscripcion;
  int avisos = 0;
};

// The tab with its default settings. Indentation is depth in the tree, and the name after an arrow
// is the preference key the control writes. Two parts are conditional: the width row and its
// caption need the brightness switch, and the direction choice needs the songs switch. The caption
// is derived from the slider, 0.2 giving 20 %.
const char* const kTrackpad =
    "pestaña \"Trackpad\" [hand.draw]\n"
    "  sección \"Tres dedos\"\n"
    "    [x] \"Toque: click del botón del medio\" → gestoClickMedio\n"
    "    [x] \"Arriba / abajo: Mission Control / App Exposé\" → gestoMissionControl\n"
    "    [x] \"Arriba / abajo en el borde derecho: brillo\" → gestoBrillo\n"
    "    fila \"Ancho de la zona de brillo\"\n"
    "      deslizador \"\" 0.1…0.4 paso 0.05 \"10 %\"…\"40 %\" = 0.2 200 ancho → zonaBrillo\n"
    "    leyenda \"Hoy: el 20 % derecho del trackpad.\"\n"
    "  sección \"Cuatro dedos\"\n"
    "    [x] \"Toque: pausa / reproduce\" → gestoPausa\n"
    "    [x] \"Arriba / abajo: volumen\" → gestoVolumen\n"
    "    [x] \"A los costados: cambiar de canción\" → gestoCanciones\n"
    "    radio \"Dirección\" = 1 → cancionesIzquierdaSiguiente\n"
    "      (•) \"Hacia la izquierda: siguiente\"\n"
    "      ( ) \"Hacia la derecha: siguiente\"\n"
    "  sección \"Ventanas\"\n"
    "    [x] \"Botón verde al revés\" → botonVerdeInvertido\n"
    "    leyenda \"Click: la ventana ocupa toda la pantalla en el escritorio actual (otro click "
    "la devuelve a su tamaño). Con ⌥ Option: pantalla completa en un escritorio nuevo.\"\n"
    "  sección\n"
    "    leyenda \"Para que estos gestos no choquen con los de macOS, en Ajustes del Sistema › "
    "Trackpad › Más gestos dejá Mission Control y Exposé desactivados y Cambiar de espacio con 3 "
    "dedos.\"\n"
    "    botón \"Abrir ajustes del trackpad\"\n";

TEST_F(VistaAjustesTest, LaVentanaTieneTresPestanasEnOrden) {
  auto d = v.describir();
  EXPECT_EQ(d.etiqueta, "Tramola");
  EXPECT_EQ(d.ancho, 520);
  EXPECT_EQ(d.alto, 560);
  // Stops the test here if a tab is missing, since the next lines index the second and third.
  ASSERT_EQ(d.hijos.size(), 3u);
  EXPECT_EQ(d.hijos[1].etiqueta + " " + d.hijos[1].simbolo, "Teclado keyboard");
  EXPECT_EQ(d.hijos[2].etiqueta + " " + d.hijos[2].simbolo, "General gearshape");

  // The renderer keeps a control by its id: no two nodes may share one, with every row shown.
  b.ajustes.tapaCerradaDespierta.fijar(true);
  // An assigned key and a saved shortcut have rows and buttons that an empty configuration lacks,
  // so their ids take part in the search for duplicates too.
  b.ajustes.asignarTeclaF(2, "org.ejemplo.App");
  b.guardarAtajo(KEY_S, kSuper, "⌘S", "/tmp", {"a.b"});
  std::set<std::string> ids;
  // A std::function rather than a plain `auto` lambda, because the body has to call itself by
  // name.
  std::function<void(const Nodo&)> juntar = [&](const Nodo& n) {
    // Nodes without an id are left out: many may have none, and an empty one repeated is not a
    // clash.
    if (!n.id.empty()) {
      // `insert` reports false in `second` when the id was already in the set, so the failure
      // names the repeated id.
      EXPECT_TRUE(ids.insert(n.id).second) << n.id;
    }
    for (const auto& h : n.hijos) juntar(h);
  };
  juntar(v.describir());
}

TEST_F(VistaAjustesTest, TrackpadConSusFilasCondicionales) {
  EXPECT_EQ(comoTexto(v.pestanaTrackpad()), kTrackpad);

  // Switching brightness and songs off removes the width row, its caption and the direction.
  nodo(v.pestanaTrackpad(), "brillo").alCambiarBool(false);
  // Control ids and preference keys are separate names: the id `canciones` writes the key
  // `gestoCanciones`.
  nodo(v.pestanaTrackpad(), "canciones").alCambiarBool(false);
  auto t = comoTexto(v.pestanaTrackpad());
  EXPECT_THAT(t, Not(HasSubstr("Ancho de la zona")));
  EXPECT_THAT(t, Not(HasSubstr("Hoy: el")));
  EXPECT_THAT(t, Not(HasSubstr("Dirección")));
  // The expected text runs from the songs switch straight into the next section's heading, which
  // proves that nothing was left between them.
  EXPECT_THAT(t, HasSubstr("[ ] \"A los costados: cambiar de canción\" → gestoCanciones\n"
                           "  sección \"Ventanas\""));

  // Back on: the slider at its right end stores 0.4 and the caption follows.
  nodo(v.pestanaTrackpad(), "brillo").alCambiarBool(true);
  nodo(v.pestanaTrackpad(), "zonaBrillo").alCambiarReal(0.4);
  EXPECT_EQ(b.e.preferencias.doble("zonaBrillo"), 0.4);
  EXPECT_EQ(nodo(v.pestanaTrackpad(), "zonaBrillo/hoy").etiqueta,
            "Hoy: el 40 % derecho del trackpad.");
  // A value typed by hand far out of range still gives a caption.
  b.e.preferencias.escribirDesdeFuera("zonaBrillo", Valor(1e300));
  // 1e300 as a percentage is 1e302, beyond any built-in integer type; the caption is expected to
  // stop at 1000000000 instead of converting it.
  EXPECT_EQ(nodo(v.pestanaTrackpad(), "zonaBrillo/hoy").etiqueta,
            "Hoy: el 1000000000 % derecho del trackpad.");

  // Opening the system's settings is an effect recorded in the bench's log, so the address can be
  // checked without opening anything.
  nodo(v.pestanaTrackpad(), "sistema/abrir").alPulsar();
  auto abiertas = b.e.bitacora.efectos("abrir");
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].campos["url"],
            "x-apple.systempreferences:com.apple.Trackpad-Settings.extension");
}

// Covers the three states of a function key's row: unassigned, assigned to an installed
// application and assigned to one that is absent. The state decides the button ids as well: an
// unassigned row has `elegir`, an assigned one has `cambiar` and `borrar`.
TEST_F(VistaAjustesTest, TeclasFConAppInstaladaAppQueFaltaYElegirOtra) {
  b.instalarApp("com.apple.Notes", "/Applications/Notas.app");
  b.ajustes.asignarTeclaF(3, "com.apple.Notes");
  b.ajustes.asignarTeclaF(7, "org.ejemplo.Borrada");
  // One snapshot serves the three rows, as nothing changes between the comparisons.
  auto teclado = v.pestanaTeclado();
  EXPECT_EQ(comoTexto(nodo(teclado, "f2")),
            "hilera\n"
            "  texto mono 36 ancho \"F2\"\n"
            "  texto secundario \"Sin asignar\"\n"
            "  espacio\n"
            "  botón \"Elegir app…\"\n");
  EXPECT_EQ(comoTexto(nodo(teclado, "f3")),
            "hilera\n"
            "  texto mono 36 ancho \"F3\"\n"
            "  icono 20×20 /Applications/Notas.app\n"
            "  texto \"Notas\"\n"
            "  espacio\n"
            "  botón \"Cambiar…\"\n"
            "  botón [xmark.circle] sin borde\n");
  // An application that is gone: its identifier, no icon, and both buttons still there.
  EXPECT_EQ(comoTexto(nodo(teclado, "f7")),
            "hilera\n"
            "  texto mono 36 ancho \"F7\"\n"
            "  texto \"org.ejemplo.Borrada\"\n"
            "  espacio\n"
            "  botón \"Cambiar…\"\n"
            "  botón [xmark.circle] sin borde\n");

  // Pressed from the earlier snapshot, whose text stays as it was; the effect shows in the new
  // description asked for on the next line.
  nodo(teclado, "f7/borrar").alPulsar();
  EXPECT_EQ(nodo(v.pestanaTeclado(), "f7/app").etiqueta, "Sin asignar");
  // Clearing removes the entry rather than storing an empty one: of keys 3 and 7 only "3" remains.
  // The dictionary's keys are the numbers as strings.
  EXPECT_EQ(b.e.preferencias.diccionario("teclasF"),
            (Diccionario{{"3", Valor(std::string("com.apple.Notes"))}}));

  // The chooser: an application without identifier leaves F3 as it was.
  b.e.catalogoApps.instaladas = {
      {.ruta = "/Applications/Mapas.app", .bundleId = "com.apple.Maps", .nombre = "Mapas"},
      {.ruta = "/Applications/Suelta.app", .bundleId = "", .nombre = "Suelta"}};
  // The panel's answer is set before the press, because the callback asks the panel and acts on
  // its reply during the call.
  b.e.panel.respuestaApp = "/Applications/Suelta.app";
  nodo(v.pestanaTeclado(), "f3/cambiar").alPulsar();
  // The title shows that the panel did open for F3, so the unchanged assignment below comes from
  // the rejected application and not from a press that did nothing.
  EXPECT_EQ(b.e.panel.ultimoPedidoApp->titulo, "Elegí la app para F3");
  EXPECT_EQ(b.ajustes.teclasF().at(3).bundleId, "com.apple.Notes");
  b.e.panel.respuestaApp = "/Applications/Mapas.app";
  nodo(v.pestanaTeclado(), "f5/elegir").alPulsar();
  EXPECT_EQ(b.ajustes.teclasF().at(5).bundleId, "com.apple.Maps");
  EXPECT_EQ(b.e.panel.ultimoPedidoApp->carpetaInicial, "/Applications");
}

TEST_F(VistaAjustesTest, VentanasConOptionSoloAvisaEnNaranja) {
  const char* const ventanas =
      "sección \"Ventanas\"\n"
      "  [x] \"Acomodar ventanas con las flechas\" → atajosVentanas\n"
      "  menú \"Junto con\" = 524288 → atajosVentanasTeclas\n"
      "    ( ) \"⌃ ⌥  Control + Option\"\n"
      "    (•) \"⌥  Option\"\n"
      "    ( ) \"⌥ ⌘  Option + Command\"\n"
      "    ( ) \"⌃ ⌘  Control + Command\"\n"
      "    ( ) \"⇧ ⌥  Shift + Option\"\n"
      "  leyenda \"← o →: pantalla dividida, y macOS te deja elegir la ventana de la otra mitad. "
      "↑: ocupa toda la pantalla (otra vez, vuelve a su tamaño). ↓: minimiza.\"\n"
      "  leyenda naranja \"Con ⌥ solo, ⌥← y ⌥→ dejan de saltar de a una palabra mientras "
      "escribís.\"\n";
  // The value passed is the one the menu shows for Option alone, the single choice that brings the
  // orange warning.
  nodo(v.pestanaTeclado(), "atajosVentanasTeclas").alCambiarEntero(524288);
  EXPECT_EQ(seccion(v.pestanaTeclado(), "ventanasTeclado"), ventanas);
  // 655360 is 524288 + 131072: the Option bit plus another one. Option is no longer alone, so the
  // warning must go.
  nodo(v.pestanaTeclado(), "atajosVentanasTeclas").alCambiarEntero(655360);
  EXPECT_THAT(seccion(v.pestanaTeclado(), "ventanasTeclado"), Not(HasSubstr("naranja")));
  // With the arrows off, the menu and its captions disappear together and only the switch is left
  // to turn them on again.
  nodo(v.pestanaTeclado(), "atajosVentanas").alCambiarBool(false);
  EXPECT_EQ(seccion(v.pestanaTeclado(), "ventanasTeclado"),
            "sección \"Ventanas\"\n"
            "  [ ] \"Acomodar ventanas con las flechas\" → atajosVentanas\n");
}

// The keys another program holds: the window arrows said in their own section, the rest in a
// section of their own; gone, with the window told, once that program lets them go.
TEST(VistaAjustesAjenasTest, LoQueOtroProgramaTieneSeDiceDondeSeElige) {
  class Ajenas : public Observable {
   public:
    std::vector<TeclaDeInteres> lista;
    void cambiar(std::vector<TeclaDeInteres> l) {
      // The list is replaced before the notice goes out, so a subscriber that reads it on being
      // told finds the new keys.
      lista = std::move(l);
      notificarCambio();
    }
  } ajenas;
  BancoVistas b;
  // The same combination as the last entry of the list below, which is what makes the view class
  // that entry as a file shortcut's.
  b.guardarAtajo(KEY_UP, kCtrl | kAlt | kMayus, "⌃⌥⇧↑", "/Users/usuario/Proyectos");
  FacilidadesVistas f = b.facilidades();
  // Both functions hold a reference to `ajenas`, which is declared before the view and so outlives
  // it.
  f.ajenas.lista = [&ajenas] { return ajenas.lista; };
  f.ajenas.suscribir = [&ajenas](std::function<void()> c) { return ajenas.suscribir(c); };
  const Modificadores ctrlAlt = kCtrl | kAlt;
  // Set directly, without a notice, since there is no view yet to hear it. Left and right with
  // Control and Option match the window arrows' current combination, so they go to that section; D
  // and the arrow with Shift go to the other one.
  ajenas.lista = {{KEY_LEFT, ctrlAlt},
                  {KEY_RIGHT, ctrlAlt},
                  {KEY_D, ctrlAlt},
                  // Another modifier with an arrow: a file shortcut's, not the windows'.
                  {KEY_UP, ctrlAlt | kMayus}};
  VistaAjustes v(f);
  int avisos = 0;
  auto s = v.suscribir([&] { ++avisos; });
  auto teclado = v.pestanaTeclado();
  EXPECT_EQ(comoTexto(*vista::buscar(teclado, "atajosVentanas/ajenas")),
            "leyenda naranja \"Otro programa ya usa ⌃⌥← y ⌃⌥→ (suele ser el gestor de ventanas): "
            "así no se acomodan las ventanas. Elegí otra combinación en «Junto con», o liberala en "
            "ese programa.\"\n");
  // Only a file shortcut's combination can be changed here, in its editor; ⌃⌥D cannot.
  EXPECT_EQ(comoTexto(*vista::buscar(teclado, "ajenas")),
            "sección \"Combinaciones ocupadas\"\n"
            "  leyenda naranja \"Otro programa ya usa ⌃⌥D: mientras la tenga, no le llega a "
            "Tramola. Liberala en ese programa.\"\n"
            "  leyenda naranja \"Otro programa ya usa ⌃⌥⇧↑, de un atajo a archivos: mientras la "
            "tenga, no le llega a Tramola. Liberala en ese programa o grabale otra combinación al "
            "atajo (Editar).\"\n");
  // Two keys of the same kind share one note, and its wording turns plural. A key with modifiers 0
  // is written by its bare name, F5.
  ajenas.cambiar({{KEY_D, ctrlAlt}, {KEY_F5, 0}});
  EXPECT_EQ(vista::buscar(v.pestanaTeclado(), "ajenas/nota")->etiqueta,
            "Otro programa ya usa ⌃⌥D y F5: mientras las tenga, no le llegan a Tramola. Liberalas "
            "en ese programa.");
  // The earlier change already counted, so the counter restarts to measure the next one alone.
  avisos = 0;
  ajenas.cambiar({});
  EXPECT_EQ(avisos, 1);
  teclado = v.pestanaTeclado();
  // With nothing held, both nodes must be absent from the tree, not present with empty text.
  EXPECT_EQ(vista::buscar(teclado, "atajosVentanas/ajenas"), nullptr);
  EXPECT_EQ(vista::buscar(teclado, "ajenas"), nullptr);
}

TEST_F(VistaAjustesTest, LaCarpetaSeApagaConLaCopiaYSeEligeConElPanel) {
  b.e.panel.respuesta = "/Users/usuario/Escritorio";
  nodo(v.pestanaTeclado(), "carpeta/elegir").alPulsar();
  // The row shows the last part of the path, and the whole path goes in its help text.
  EXPECT_EQ(comoTexto(nodo(v.pestanaTeclado(), "carpeta")),
            "fila \"Carpeta\"\n"
            "  texto \"Escritorio\" ayuda \"/Users/usuario/Escritorio\"\n"
            "  botón \"Elegir…\"\n");
  nodo(v.pestanaTeclado(), "descarga").alCambiarBool(false);
  // Unlike the conditional rows of the trackpad tab, this one stays in the tree and is only
  // disabled.
  EXPECT_FALSE(nodo(v.pestanaTeclado(), "carpeta").habilitado);
}

TEST_F(VistaAjustesTest, GeneralSigueAlPermisoYALasActualizaciones) {
  // While the bench has no update controller, a caption takes the place of the section's switch
  // and button.
  EXPECT_EQ(seccion(v.pestanaGeneral(), "actualizaciones"),
            "sección \"Actualizaciones\"\n"
            "  leyenda \"Esta copia es de desarrollo: no busca actualizaciones.\"\n");
  nodo(v.pestanaGeneral(), "permiso/pedir").alPulsar();
  EXPECT_EQ(b.pedidosPermiso, 1);

  // Both values change silently and a single notice follows. The count of 1 below also shows that
  // asking for the permission gave no notice of its own.
  b.concedido = true;
  b.hayControlador = true;
  b.cambiosPermiso.avisar();
  EXPECT_EQ(avisos, 1);
  auto general = v.pestanaGeneral();
  EXPECT_EQ(seccion(general, "permiso"),
            "sección \"Permiso\"\n"
            "  fila \"Accesibilidad\"\n"
            "    símbolo checkmark.circle.fill verde\n"
            "    texto verde \"Concedido\"\n"
            "  leyenda \"Sin este permiso no se pueden simular clicks ni teclas.\"\n");
  EXPECT_EQ(seccion(general, "actualizaciones"),
            "sección \"Actualizaciones\"\n"
            "  [ ] \"Buscar actualizaciones automáticamente\"\n"
            "  botón \"Buscar ahora\"\n");
  // These callbacks come from the snapshot taken after the controller appeared; the earlier
  // description had no such controls.
  nodo(general, "actualizaciones/auto").alCambiarBool(true);
  nodo(general, "actualizaciones/buscar").alPulsar();
  EXPECT_TRUE(b.buscaSola);
  EXPECT_EQ(b.busquedas, 1);

  // The login item is asked of the system each time, never stored.
  nodo(general, "arranque/activo").alCambiarBool(true);
  EXPECT_TRUE(nodo(v.pestanaGeneral(), "arranque/activo").activo);
  // Changed behind the view's back with no notice, so only a fresh question to the service can
  // turn the switch off.
  b.e.servicios.estadoArranque_ = EstadoServicio::noRegistrado;
  EXPECT_FALSE(nodo(v.pestanaGeneral(), "arranque/activo").activo);
}

TEST_F(VistaAjustesTest, LaSeccionDeLaTapa) {
  // Registering the helper leaves it waiting for the user's approval, which is the state that
  // shows the caption and the button for the login items.
  b.e.servicioZevadizi.trasRegistrar = EstadoServicio::requiereAprobacion;
  nodo(v.pestanaGeneral(), "tapa/activa").alCambiarBool(true);
  EXPECT_EQ(seccion(v.pestanaGeneral(), "tapa"),
            "sección \"Tapa cerrada\"\n"
            "  [x] \"Seguir despierta con la tapa cerrada\" → tapaCerradaDespierta\n"
            "  menú \"Con batería, se duerme a los\" = 15 → tapaMinutosBateria\n"
            "    ( ) \"5 min\"\n"
            "    ( ) \"10 min\"\n"
            "    (•) \"15 min\"\n"
            "    ( ) \"30 min\"\n"
            "    ( ) \"60 min\"\n"
            "    ( ) \"Sin límite\"\n"
            "  menú \"Enchufada, se duerme a los\" = 60 → tapaMinutosEnchufada\n"
            "    ( ) \"15 min\"\n"
            "    ( ) \"30 min\"\n"
            "    (•) \"1 h\"\n"
            "    ( ) \"2 h\"\n"
            "    ( ) \"4 h\"\n"
            "    ( ) \"Sin límite\"\n"
            "  menú \"Con batería baja, dormir al\" = 20 → tapaBateriaMinima\n"
            "    ( ) \"10 %\"\n"
            "    (•) \"20 %\"\n"
            "    ( ) \"30 %\"\n"
            "    ( ) \"Sin corte\"\n"
            "  leyenda \"Aprobá el ayudante de Tramola en Ajustes del Sistema › General › Ítems "
            "de inicio (te pide la contraseña).\"\n"
            "  botón \"Abrir Ítems de inicio\"\n"
            "  leyenda \"Con la tapa abierta se duerme como siempre. El tiempo cuenta desde que se "
            "cierra la tapa sin usarla. Usa un ayudante con permiso de administrador (se instala "
            "una vez).\"\n");

  // Once approved, the next choice reaches the helper and the status says so.
  b.e.servicioZevadizi.estado = EstadoServicio::habilitado;
  nodo(v.pestanaGeneral(), "tapa/enchufada").alCambiarEntero(0);
  EXPECT_EQ(b.e.preferencias.entero("tapaMinutosEnchufada"), 0);
  // Moves the bench's clock on so that the helper's answer arrives; the status line depends on
  // that answer, not on the choice just made.
  b.e.avanzar(1);
  EXPECT_EQ(nodo(v.pestanaGeneral(), "tapa/estado").etiqueta, "Activo.");
  EXPECT_EQ(vista::buscar(v.pestanaGeneral(), "tapa/items"), nullptr);

  nodo(v.pestanaGeneral(), "tapa/activa").alCambiarBool(false);
  EXPECT_EQ(seccion(v.pestanaGeneral(), "tapa"),
            "sección \"Tapa cerrada\"\n"
            "  [ ] \"Seguir despierta con la tapa cerrada\" → tapaCerradaDespierta\n"
            "  leyenda \"Con la tapa abierta se duerme como siempre. El tiempo cuenta desde que se "
            "cierra la tapa sin usarla. Usa un ayudante con permiso de administrador (se instala "
            "una vez).\"\n");
}

// The helper answers but its power command cannot act: the section says so, not "Activo.", and
// offers the command that shows why where the table has one.
TEST_F(VistaAjustesTest, LaTapaNoDiceActivoSiElAyudanteNoPuedeCambiarElReposo) {
  b.e.sistema.fijarPmset(std::nullopt);
  b.e.servicioZevadizi.estado = EstadoServicio::habilitado;
  nodo(v.pestanaGeneral(), "tapa/activa").alCambiarBool(true);
  b.e.avanzar(1);
  // The helper's own state is still "ready" here, so the status line cannot be derived from this
  // case alone.
  ASSERT_EQ(b.tapa.estado().caso, TapaCerrada::EstadoZevadizi::Caso::listo);
  EXPECT_EQ(nodo(v.pestanaGeneral(), "tapa/estado").etiqueta, Textos{}.tapaSinControl.texto);
  // The default text has no command with it, so the node that would show one is not in the tree at
  // all.
  EXPECT_EQ(vista::buscar(v.pestanaGeneral(), "tapa/orden"), nullptr);

  // A copy of the facilities with other texts. The pair is the message and the command to show
  // with it, and the second makes the `tapa/orden` node appear.
  FacilidadesVistas f = b.facilidades();
  f.textos.tapaSinControl = {"No puede.", "ver el registro"};
  // Builds the section straight from its rows, without a window. The local name hides the
  // fixture's `seccion` for the rest of the test.
  auto seccion = vista::seccion("tapa", "Tapa cerrada", filasTapaCerrada(f));
  EXPECT_EQ(vista::buscar(seccion, "tapa/estado")->etiqueta, "No puede.");
  EXPECT_EQ(vista::buscar(seccion, "tapa/orden/texto")->etiqueta, "ver el registro");

  // Once a command acts again, the next answer makes it active.
  b.e.sistema.fijarPmset("");
  // Switched off and on again, with time passing after each step, so that the helper is asked anew
  // and its old answer is not what the status shows.
  nodo(v.pestanaGeneral(), "tapa/activa").alCambiarBool(false);
  b.e.avanzar(1);
  nodo(v.pestanaGeneral(), "tapa/activa").alCambiarBool(true);
  b.e.avanzar(1);
  EXPECT_EQ(nodo(v.pestanaGeneral(), "tapa/estado").etiqueta, "Activo.");
}

// Every control bound to a key writes it: each is switched or moved to another value, and the
// store must hold that value at once.
TEST_F(VistaAjustesTest, CadaControlEscribeSuClaveEnElActo) {
  // The menus of this section exist only while its switch is on; without this line their keys
  // would be missed and the count at the end would fall short.
  b.ajustes.tapaCerradaDespierta.fijar(true);
  std::vector<std::string> claves;
  std::function<void(const Nodo&)> probar = [&](const Nodo& n) {
    // Walks the snapshot `d`, which the callbacks do not alter, so the iterators stay valid while
    // the settings change.
    for (auto h = n.hijos.rbegin(); h != n.hijos.rend(); ++h) probar(*h);
    if (n.clave.empty()) return;
    claves.push_back(n.clave);
    // A fresh description each time: an earlier switch may have changed the window.
    auto ahora = v.describir();
    const Nodo* actual = vista::buscar(ahora, n.id);
    // Inside the lambda this returns from the current node only; the walk carries on with the
    // others.
    ASSERT_NE(actual, nullptr) << n.id;
    switch (actual->tipo) {
      case vista::Tipo::interruptor:
        actual->alCambiarBool(!actual->activo);
        // `actual` belongs to a snapshot taken before the switch, so `!actual->activo` is still
        // the value that was requested.
        EXPECT_EQ(b.e.preferencias.objeto(n.clave), Valor(!actual->activo)) << n.clave;
        break;
      case vista::Tipo::deslizador:
        // Within the slider's range of 0.1 to 0.4 and different from its default of 0.2, so
        // finding it in the store proves the write.
        actual->alCambiarReal(0.35);
        EXPECT_EQ(b.e.preferencias.objeto(n.clave), Valor(0.35)) << n.clave;
        break;
      case vista::Tipo::selector: {
        // Takes the last option, or the first when the last is already chosen, so the value always
        // changes as long as the menu has two different options.
        auto otra = actual->opciones.back().valor == actual->entero ? actual->opciones.front()
                                                                    : actual->opciones.back();
        actual->alCambiarEntero(otra.valor);
        // The radio for the songs' direction works with integers but its key holds a Boolean, so
        // the expected value is converted: 1 is stored as true and 0 as false.
        auto esperado =
            n.clave == "cancionesIzquierdaSiguiente" ? Valor(otra.valor != 0) : Valor(otra.valor);
        EXPECT_EQ(b.e.preferencias.objeto(n.clave), esperado) << n.clave;
        break;
      }
      // A node that carries a key must be a switch, a slider or a selector; a new kind of control
      // needs its own case here.
      default:
        ADD_FAILURE() << "control sin valor: " << n.id;
    }
  };
  // The keys of the window with every condition on, tried last to first so that a switch that
  // hides rows comes after them.
  auto d = v.describir();
  probar(d);
  // Every stored setting of the window but the folder, which its chooser writes.
  EXPECT_EQ(claves.size(), 23u);
  EXPECT_EQ(b.ajustesBloqMayus, 1);  // the Caps Lock switch also applies the change at once
}

TEST_F(VistaAjustesTest, UnCambioHechoAfueraSeVeEnLaVentanaAbierta) {
  b.e.preferencias.escribirDesdeFuera("gestoBrillo", Valor(false));
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(vista::buscar(v.pestanaTrackpad(), "zonaBrillo"), nullptr);
  // Writing the value already stored is not a change, so the count stays at 1 and the window is
  // not described again for nothing.
  b.e.preferencias.escribirDesdeFuera("gestoBrillo", Valor(false));
  EXPECT_EQ(avisos, 1);
}

TEST_F(VistaAjustesTest, LaListaDeAtajosYSuHoja) {
  // Only this folder is created. The second shortcut points to a path that does not exist, which
  // gives its row the red caption instead of the usual details.
  b.crearCarpeta("/Users/usuario/Proyectos");
  b.guardarAtajo(KEY_P, kCtrl | kAlt, "⌃⌥P", "~/Proyectos", {"com.apple.finder"});
  b.guardarAtajo(KEY_T, kCtrl | kAlt, "⌃⌥T", "/Volumes/Viejo/Tesis.pdf");
  auto s = seccion(v.pestanaTeclado(), "atajos");
  // Rows are identified by the shortcut's own id and not by position, so this prefix stays valid
  // while other shortcuts come and go.
  auto id0 = "atajo/" + b.atajos.lista()[0].id.texto();
  // The path was saved with `~` and is shown expanded to the home folder, both for the icon and in
  // the help text.
  EXPECT_THAT(s,
              HasSubstr("  hilera\n"
                        "    texto mono 54 ancho \"⌃⌥P\"\n"
                        "    icono 18×18 /Users/usuario/Proyectos\n"
                        "    pila ayuda \"/Users/usuario/Proyectos\"\n"
                        "      texto \"Proyectos\"\n"
                        "      leyenda \"Excepto en com.apple.finder\"\n"
                        "    espacio\n"
                        "    botón \"Editar\"\n"
                        "    botón [trash] sin borde destructivo ayuda \"Borrar este atajo\"\n"));
  EXPECT_THAT(s, HasSubstr("      texto \"Tesis.pdf\"\n"
                           "      leyenda rojo \"No se encuentra: se movió o se renombró\"\n"));

  ASSERT_EQ(v.hoja(), nullptr);
  nodo(v.pestanaTeclado(), id0 + "/editar").alPulsar();
  ASSERT_NE(v.hoja(), nullptr);
  EXPECT_EQ(v.seccionAtajos().editando(), b.atajos.lista()[0]);
  // Recording is started on purpose, so that cancelling has a running key monitor to stop.
  v.hoja()->empezarGrabacion();
  // Pressing this leaves `hoja()` null, so a pointer to the sheet must not be kept across the
  // call.
  vista::buscar(v.hoja()->describir(), "cancelar")->alPulsar();
  EXPECT_EQ(v.hoja(), nullptr);
  EXPECT_FALSE(b.e.monitorTeclas.activo());  // closing the sheet stopped the recording

  // The same sheet serves for adding and editing; `nuevo()` and the heading tell the two apart.
  nodo(v.pestanaTeclado(), "atajos/agregar").alPulsar();
  EXPECT_TRUE(v.seccionAtajos().nuevo());
  EXPECT_EQ(v.hoja()->describir().hijos.front().etiqueta, "Nuevo atajo");

  nodo(v.pestanaTeclado(), id0 + "/borrar").alPulsar();
  // The deletion must reach both the list in memory and the stored array checked next; otherwise
  // the shortcut could return when the preferences are read again.
  ASSERT_EQ(b.atajos.lista().size(), 1u);
  EXPECT_EQ(b.e.preferencias.arreglo("atajosArchivos")->size(), 1u);
}

TEST(VistaPermisoTest, CambiaDeColumnaSoloCuandoCambiaElPermiso) {
  BancoVistas b;
  VistaPermiso p(b.facilidades().permiso);
  int avisos = 0;
  auto s = p.suscribir([&] { ++avisos; });
  auto d = p.describir();
  EXPECT_EQ(d.etiqueta, "Permiso de Accesibilidad");
  EXPECT_EQ(d.ancho, 460);
  EXPECT_EQ(d.alto, 360);
  EXPECT_EQ(comoTexto(d.hijos.front()),
            "pila 460 ancho\n"
            "  símbolo hand.raised.fill acento 52×52\n"
            "  título centrado \"Tramola necesita un permiso\"\n"
            "  texto \"Para simular clicks, teclas y controles de música, macOS pide el permiso "
            "de **Accesibilidad**.\n\n1. Tocá el botón de abajo.\n2. En la lista, prendé "
            "**Tramola**.\n\nLa app no guarda ni envía lo que escribís: solo mira las teclas que "
            "tiene asignadas.\"\n"
            "  botón \"Abrir Accesibilidad en Ajustes del Sistema\" prominente\n");
  // Pressed twice from one description: each press makes a request, and neither counts as a change
  // while the permission is still missing.
  vista::buscar(d, "pedir")->alPulsar();
  vista::buscar(d, "pedir")->alPulsar();
  EXPECT_EQ(b.pedidosPermiso, 2);
  EXPECT_EQ(avisos, 0);

  b.concedido = true;
  b.cambiosPermiso.avisar();
  EXPECT_EQ(avisos, 1);
  // Once granted, the column has no button left, since there is nothing more to ask for.
  EXPECT_EQ(comoTexto(p.describir().hijos.front()),
            "pila 460 ancho\n"
            "  símbolo checkmark.circle.fill verde 52×52\n"
            "  título centrado \"Listo, ya tiene permiso\"\n"
            "  texto centrado \"Los gestos del trackpad y las teclas ya funcionan. Podés cerrar "
            "esta ventana.\"\n");
}

}  // namespace
}  // namespace tramola
