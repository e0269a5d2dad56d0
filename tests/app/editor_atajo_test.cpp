/*
 * Drives the shortcut editor through recording, warnings, suggested exceptions, destination and
 * saving, with the file panel and the keyboard monitor simulated. Keys go in through
 * b.e.monitorTeclas, which the editor listens to while it records, and the warnings are worked out
 * from the settings in b.ajustes and the shortcuts in b.atajos. Buttons are reached through
 * describir(), which gives a description of the sheet to search and press. Saving ends in
 * b.atajos, from which a later editor can be opened.
 */
#include "app/vistas/editor_atajo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accessibility/finder_navegador.h"
#include "ajustes/teclas_guardadas.h"
#include "app/banco_vistas.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr Modificadores kCmd = kSuper, kOpt = kAlt, kCtl = kCtrl, kMay = kMayus;

class EditorAtajoTest : public ::testing::Test {
 protected:
  // Replaces the previous editor, so a reference from an earlier call is dead once this returns.
  // Without an argument the editor starts a new shortcut.
  EditorAtajo& abrir(std::optional<AtajoArchivo> original = std::nullopt) {
    editor = std::make_unique<EditorAtajo>(
        f, std::move(original), [this] { ++cierres; }, [this] { ++cambios; });
    return *editor;
  }
  // Records one key press as the monitor would hand it over.
  void grabar(std::int32_t tecla, Modificadores mods, std::string caracteres = "") {
    if (!editor->grabando()) editor->empezarGrabacion();
    ASSERT_TRUE(b.e.monitorTeclas.activo());
    b.e.monitorTeclas.pulsar(TeclaPulsada{tecla, mods, std::move(caracteres)});
  }

  // b comes first and must stay in place, because the callbacks inside f point back to it. The
  // editor, built over f, is destroyed before both.
  BancoVistas b;
  FacilidadesVistas f = b.facilidades();
  std::unique_ptr<EditorAtajo> editor;
  int cierres = 0;
  int cambios = 0;
};

// What one recorded key press leaves: the combination, and the warning under it.
struct Grabacion {
  std::int32_t tecla;
  Modificadores modificadores;
  std::string caracteres;
  std::string etiqueta;  // empty: nothing recorded
  // What remains recorded, which can be less than what was pressed: ⌃⌥fn with the left arrow
  // leaves ⌃⌥. Not compared when the combination is refused.
  Modificadores mods;
  std::string aviso;
};

// Shift alone is refused, and fn is enough for a letter but not for F5. Labels list the modifiers
// in a fixed order, whatever order the flags were joined in: kCmd | kMay with 2 gives ⇧⌘2. That
// one carries no warning, while ⌘2 does.
TEST_F(EditorAtajoTest, CadaCombinacionDaSuEtiquetaYSusAvisos) {
  const std::string sistema =
      " es un atajo de macOS o de muchas apps: deja de funcionar en todas, salvo en las "
      "exceptuadas.";
  const std::string sinModificador = "Usá al menos ⌘, ⌃, ⌥ o fn junto con la tecla.";
  const Grabacion casos[] = {
      {KEY_A, kMay, "a", "", 0, sinModificador},
      {KEY_A, kFn, "a", "fnA", kFn, ""},
      {KEY_F5, kFn, "", "", 0, sinModificador},  // fn does not count on an F key
      {KEY_E, kCmd, "e", "⌘E", kCmd, "⌘E" + sistema},
      {KEY_2, kCmd, "2", "⌘2", kCmd, "⌘2" + sistema},
      {KEY_2, kCmd | kMay, "2", "⇧⌘2", kCmd | kMay, ""},
      {KEY_D, kCtl | kOpt, "d", "⌃⌥D", kCtl | kOpt,
       "⌃⌥D ya copia la última descarga: con este atajo deja de hacerlo."},
      {KEY_LEFT, kCtl | kOpt | kFn, "", "⌃⌥←", kCtl | kOpt,
       "Esa combinación acomoda ventanas (Ajustes › Teclado › Ventanas): el atajo no va a "
       "actuar."},
      {KEY_ESC, kCmd, "\x1b", "⌘Esc", kCmd, "⌘Esc" + sistema},
  };
  for (const auto& c : casos) {
    // A new editor each time, or a label recorded by the previous case would hide a refusal.
    auto& e = abrir();
    grabar(c.tecla, c.modificadores, c.caracteres);
    EXPECT_EQ(e.aviso(), c.aviso) << c.etiqueta;
    EXPECT_EQ(e.etiqueta(), c.etiqueta);
    EXPECT_EQ(e.tecla().has_value(), !c.etiqueta.empty()) << c.etiqueta;
    if (!c.etiqueta.empty()) {
      EXPECT_EQ(e.mods(), c.mods) << c.etiqueta;
    }
    // A refused combination keeps recording; a recorded one ends it and removes the monitor.
    EXPECT_EQ(e.grabando(), c.etiqueta.empty()) << c.etiqueta;
    EXPECT_EQ(b.e.monitorTeclas.activo(), c.etiqueta.empty()) << c.etiqueta;
  }
}

TEST_F(EditorAtajoTest, LosAvisosDependenDeLosAjustesYSeJuntanEnOrden) {
  // With this setting on, its own warning takes the place of the general one that ⌘2 gets in the
  // table above.
  b.ajustes.command2Arroba.fijar(true);
  auto& e = abrir();
  grabar(KEY_2, kCmd, "2");
  EXPECT_EQ(e.aviso(), "⌘2 ya escribe @: con este atajo deja de hacerlo.");

  // Window keys on ⌘ alone and another shortcut on the same combination: three lines.
  b.ajustes.atajosVentanasTeclas.fijar(modificadoresParaGuardar(kSuper));
  AtajoArchivo otro{.id = Uuid::nuevo(),
                    .tecla = KEY_LEFT,
                    .mods = kSuper,
                    .etiqueta = "⌘←",
                    .ruta = "~/Proyectos",
                    .excepto = {}};
  b.atajos.guardar(otro);
  grabar(KEY_LEFT, kCmd, "");
  // The whole text is compared because the order counts: system shortcut, window keys, then the
  // clash, joined by line breaks with none at the end. The name shown, Proyectos, is the last part
  // of the stored path.
  EXPECT_EQ(e.aviso(),
            "⌘←" +
                std::string(" es un atajo de macOS o de muchas apps: deja de funcionar en todas, "
                            "salvo en las exceptuadas.") +
                "\nEsa combinación acomoda ventanas (Ajustes › Teclado › Ventanas): el atajo no va "
                "a actuar.\n⌘← ya abre Proyectos. Si guardás, ese atajo se reemplaza.");

  // With the window keys off, or another modifier stored, the window warning goes away; and the
  // edited shortcut's own combination is no clash.
  b.ajustes.atajosVentanas.fijar(false);
  auto& propio = abrir(b.atajos.lista().front());
  grabar(KEY_LEFT, kCmd, "");
  EXPECT_THAT(propio.aviso(), ::testing::Not(HasSubstr("ya abre")));
  EXPECT_THAT(propio.aviso(), ::testing::Not(HasSubstr("acomoda ventanas")));
}

TEST_F(EditorAtajoTest, LasExcepcionesSugeridasSeAgreganSinRepetir) {
  // Suggestions add up over the recordings in one editor: ⇧⌘D brings Finder, ⇧⌘T adds the browsers
  // behind it, and repeating ⇧⌘T adds nothing.
  auto& e = abrir();
  grabar(KEY_D, kCmd | kMay, "d");
  EXPECT_THAT(e.excepto(), ElementsAre("com.apple.finder"));

  grabar(KEY_T, kCmd | kMay, "t");
  std::vector<std::string> esperadas{"com.apple.finder"};
  for (auto n : navegadores()) esperadas.emplace_back(n);
  EXPECT_EQ(e.excepto(), esperadas);
  grabar(KEY_T, kCmd | kMay, "t");
  EXPECT_EQ(e.excepto(), esperadas);
  EXPECT_EQ(e.etiqueta(), "⇧⌘T");

  e.quitarApp("com.apple.finder");
  EXPECT_EQ(e.excepto().front(), std::string(navegadores().front()));
}

TEST_F(EditorAtajoTest, EscSoloTerminaYConservaLaCombinacionAnterior) {
  auto& e = abrir();
  grabar(KEY_P, kCtl | kOpt, "p");
  ASSERT_EQ(e.etiqueta(), "⌃⌥P");
  // Esc without modifiers ends the recording and is not taken as a key, unlike ⌘Esc, which the
  // first test records as a shortcut.
  grabar(KEY_ESC, 0, "\x1b");
  EXPECT_FALSE(e.grabando());
  EXPECT_FALSE(b.e.monitorTeclas.activo());
  EXPECT_EQ(e.etiqueta(), "⌃⌥P");
  EXPECT_EQ(e.tecla(), KEY_P);
}

TEST_F(EditorAtajoTest, GuardarPideCombinacionYDestinoYReemplazaAlOtro) {
  b.crearCarpeta("/Users/usuario/Proyectos");
  AtajoArchivo otro{.id = Uuid::nuevo(),
                    .tecla = KEY_P,
                    .mods = kCtl | kOpt,
                    .etiqueta = "⌃⌥P",
                    .ruta = "~/Proyectos",
                    .excepto = {}};
  b.atajos.guardar(otro);
  auto& e = abrir();
  // The sheet is described anew on each call, because a description shows the editor as it was at
  // that moment. The lambda returns a copy of the node, as the tree it was found in is a
  // temporary.
  auto guardar = [&] { return *vista::buscar(e.describir(), "guardar"); };
  EXPECT_FALSE(guardar().habilitado);
  grabar(KEY_P, kCtl | kOpt, "p");
  EXPECT_EQ(e.aviso(), "⌃⌥P ya abre Proyectos. Si guardás, ese atajo se reemplaza.");
  EXPECT_FALSE(guardar().habilitado);

  b.e.panel.respuestaDestino = "/Users/usuario/Informe.pdf";
  e.elegirDestino();
  EXPECT_EQ(b.e.panel.ultimoPedidoDestino->mensaje,
            "Elegí la carpeta o el archivo que abre el atajo");
  EXPECT_FALSE(b.e.panel.ultimoPedidoDestino->carpetaInicial);
  ASSERT_TRUE(guardar().habilitado);
  guardar().alPulsar();

  EXPECT_EQ(cierres, 1);
  // Saving on a combination already in use replaces its shortcut, so 1 remains and not 2.
  ASSERT_EQ(b.atajos.lista().size(), 1u);
  EXPECT_EQ(b.atajos.lista()[0].ruta, "/Users/usuario/Informe.pdf");
  EXPECT_EQ(b.atajos.lista()[0].etiqueta, "⌃⌥P");

  // Editing keeps the identity; the panel starts in the destination's folder.
  auto& edicion = abrir(b.atajos.lista()[0]);
  EXPECT_EQ(edicion.etiqueta(), "⌃⌥P");
  // No answer stands for a cancelled panel, which must leave the destination as it was.
  b.e.panel.respuestaDestino.reset();
  edicion.elegirDestino();
  EXPECT_EQ(b.e.panel.ultimoPedidoDestino->carpetaInicial, "/Users/usuario");
  EXPECT_EQ(edicion.ruta(), "/Users/usuario/Informe.pdf");
}

TEST_F(EditorAtajoTest, AgregarAppTomaElIdentificadorUnaVez) {
  b.e.catalogoApps.instaladas = {
      {.ruta = "/Applications/Notas.app", .bundleId = "com.apple.Notes", .nombre = "Notas"},
      {.ruta = "/Applications/Suelta.app", .bundleId = "", .nombre = "Suelta"}};
  auto& e = abrir();
  b.e.panel.respuestaApp = "/Applications/Notas.app";
  // The panel answers with a path, and the editor takes the app's identifier from the catalogue; a
  // second pick of the same app adds nothing.
  e.agregarApp();
  e.agregarApp();
  b.e.panel.respuestaApp = "/Applications/Suelta.app";
  e.agregarApp();
  EXPECT_THAT(e.excepto(), ElementsAre("com.apple.Notes"));
  EXPECT_EQ(b.e.panel.ultimoPedidoApp->boton, "Agregar");
  EXPECT_EQ(b.e.panel.ultimoPedidoApp->carpetaInicial, "/Applications");
}

TEST_F(EditorAtajoTest, ElEditorLeidoComoTexto) {
  b.instalarApp("com.apple.Safari", "/Applications/Safari.app");
  AtajoArchivo a{.id = Uuid::nuevo(),
                 .tecla = KEY_D,
                 .mods = kCmd | kMay,
                 .etiqueta = "⇧⌘D",
                 .ruta = "~/Descargas",
                 .excepto = {"com.apple.Safari", "org.ejemplo.Nada"}};
  auto& e = abrir(a);
  // The installed app appears by name and the unknown one by its identifier. The stored
  // ~/Descargas is expanded for the icon, cut to its last part in the text and kept whole in the
  // tooltip.
  EXPECT_EQ(vista::comoTexto(e.describir()),
            "pila 440 ancho\n"
            "  titular \"Editar atajo\"\n"
            "  fila \"Teclas\"\n"
            "    texto mono \"⇧⌘D\"\n"
            "    botón \"Grabar\"\n"
            "  fila \"Abre\"\n"
            "    icono 16×16 /Users/usuario/Descargas\n"
            "    texto \"Descargas\" ayuda \"~/Descargas\"\n"
            "    botón \"Elegir…\"\n"
            "  pila\n"
            "    texto \"No actúa en estas apps (ahí la combinación hace lo de siempre):\"\n"
            "    hilera\n"
            "      texto \"Safari\"\n"
            "      espacio\n"
            "      botón [minus.circle] sin borde\n"
            "    hilera\n"
            "      texto \"org.ejemplo.Nada\"\n"
            "      espacio\n"
            "      botón [minus.circle] sin borde\n"
            "    botón \"Agregar app…\"\n"
            "  hilera\n"
            "    espacio\n"
            "    botón \"Cancelar\" esc\n"
            "    botón \"Guardar\" ↩\n");
  // Recording is already on when grabar runs, so it just presses the key; ⇧A is refused, and the
  // sheet shows the prompt and the warning together.
  e.empezarGrabacion();
  grabar(KEY_A, kMay, "a");
  auto texto = vista::comoTexto(e.describir());
  EXPECT_THAT(texto, HasSubstr("    texto mono naranja \"Apretá la combinación…\"\n"
                               "    botón \"Cancelar\"\n"
                               "  leyenda naranja \"Usá al menos ⌘, ⌃, ⌥ o fn junto con la "
                               "tecla.\"\n"));
  // The sheet's "Cancelar" stops recording, then closes.
  vista::buscar(e.describir(), "cancelar")->alPulsar();
  EXPECT_FALSE(b.e.monitorTeclas.activo());
  EXPECT_EQ(cierres, 1);
}

}  // namespace
}  // namespace tramola
