/*
 * Drives the tray, its menu and its windows through InterfazQt and checks what a user would see. A
 * test hands mostrarBarra a state made by barraDe, reads the drawn rows back with filas(), and
 * triggers actions to see which AccionMenu reaches the alElegir callback. Windows come from a
 * factory that returns a plain label and notes each call in fabricadas, so what is tested is their
 * handling, not their content. The last test lets an Aplicacion on a simulated desktop supply the
 * states instead.
 */
#include "ui/qt/bandeja_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTranslator>
#include <sstream>

#include "app/aplicacion.h"
#include "backends/sim/escritorio.h"

namespace tramola::qt {
namespace {

// One application object for the whole program, on the offscreen platform unless a display was
// chosen (under xvfb-run, say).
void asegurarQApplication() {
  // Static because QApplication keeps a reference to argc and uses argv for as long as it lives,
  // well past this call.
  static int argc = 1;
  static char nombre[] = "prueba_ui_qt";
  static char* argv[] = {nombre, nullptr};
  if (QApplication::instance()) return;
  // Must come before the constructor, which is where Qt reads the variable and picks its platform.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

// First among the bases, so that the application exists before any widget.
struct ConQApplication {
  ConQApplication() { asegurarQApplication(); }
};

class InterfazQtTest : private ConQApplication, public ::testing::Test {
 protected:
  struct Fila {
    std::string texto;
    bool habilitada;
    std::string atajo;
  };
  // The rows as the menu draws them: the text, and the shortcut's column after a tab.
  std::vector<Fila> filas() {
    MenuDibujado dibujado;
    std::vector<Fila> r;
    for (QAction* a : ui.menu().actions()) {
      // A QAction may sit in several menus: this adds it without taking ownership, so the actions
      // survive when dibujado goes.
      dibujado.addAction(a);
      QStyleOptionMenuItem o;
      dibujado.initStyleOption(&o, a);
      // Qt puts label and shortcut in one string, as in "Salir\tCtrl+Q": partes[0] is the label
      // and partes[1] the shortcut. A row without a shortcut has no second part and gives "".
      const QStringList partes = o.text.split('\t');
      r.push_back({a->isSeparator() ? "—" : partes.front().toStdString(), a->isEnabled(),
                   partes.size() > 1 ? partes[1].toStdString() : ""});
    }
    return r;
  }
  // initStyleOption is protected in QMenu; the using declaration makes it callable from filas().
  struct MenuDibujado : QMenu {
    using QMenu::initStyleOption;
  };

  // errores and fabricadas are declared before ui because ui's constructor receives one and its
  // factory writes to the other; members are built in this order and destroyed in reverse.
  std::ostringstream errores;
  std::vector<TipoVentana> fabricadas;
  InterfazQt ui{[this](TipoVentana t) -> QWidget* {
                  fabricadas.push_back(t);
                  return new QLabel("contenido");
                },
                errores};
};

TEST_F(InterfazQtTest, ElMenuEsElDeLaBarraYSusFilasLlevanASusAcciones) {
  std::vector<AccionMenu> elegidas;
  ui.alElegir([&](AccionMenu a) { elegidas.push_back(a); });
  ui.mostrarBarra(barraDe({false, "2.0", false, "1.3.0"}));
  auto f = filas();
  // Separators count as rows, so these indexes also serve for ui.menu().actions() below.
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[0].texto, "Instalar la versión 2.0…");
  EXPECT_EQ(f[1].texto, "—");
  EXPECT_EQ(f[2].texto, "Dar permiso de Accesibilidad…");
  EXPECT_EQ(f[4].texto, "Ajustes…");
  EXPECT_EQ(f[4].atajo, "Ctrl+,");
  EXPECT_EQ(f[5].texto, "Buscar actualizaciones…");
  EXPECT_FALSE(f[5].habilitada);
  EXPECT_EQ(f[7].texto, "Tramola 1.3.0");
  EXPECT_FALSE(f[7].habilitada);
  EXPECT_EQ(f[8].texto, "Salir");
  EXPECT_EQ(f[8].atajo, "Ctrl+Q");
  EXPECT_EQ(ui.simbolo(), "hand.raised.slash");

  ui.menu().actions()[2]->trigger();
  ui.menu().actions()[8]->trigger();
  EXPECT_EQ(elegidas, (std::vector{AccionMenu::mostrarVentanaPermiso, AccionMenu::salir}));

  // A new state replaces the menu whole.
  ui.mostrarBarra(barraDe({true, std::nullopt, true, "1.3.0"}));
  // Rows 0 to 3 are gone, those of the update and the permission, which leaves 9 - 4 = 5;
  // "Ajustes…" moves from row 4 to row 0.
  EXPECT_EQ(filas().size(), 5u);
  EXPECT_EQ(ui.simbolo(), "hand.draw");
}

// Qt's Spanish writes "Control+Q"; the menu says Ctrl, as Tramola's texts and Linux desktops do.
TEST_F(InterfazQtTest, LosAtajosDelMenuDicenCtrlConLaTraduccionDeQt) {
  QTranslator traduccion;
  if (!traduccion.load(QLocale(QLocale::Spanish, QLocale::Argentina), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    GTEST_SKIP() << "faltan las traducciones de Qt (paquete qt6-translations-l10n)";
  }
  QCoreApplication::installTranslator(&traduccion);
  ui.mostrarBarra(barraDe({true, std::nullopt, false, "1.0"}));
  auto f = filas();
  // Taken out before the first ASSERT, which would leave the test on failure. The rows are already
  // copied as strings, so the checks below still see what was drawn under the translation.
  QCoreApplication::removeTranslator(&traduccion);
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].texto, "Ajustes…");
  EXPECT_EQ(f[0].atajo, "Ctrl+,");
  EXPECT_EQ(f[4].texto, "Salir");
  EXPECT_EQ(f[4].atajo, "Ctrl+Q");
  // The shortcut still acts.
  EXPECT_EQ(ui.menu().actions()[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(InterfazQtTest, CadaEstadoTieneSuIcono) {
  for (const char* s : {"hand.draw", "hand.raised.slash", "arrow.down.circle"}) {
    QIcon i = iconoBarraDe(s);
    ASSERT_FALSE(i.isNull()) << s;
    // An icon can be non-null and still draw nothing, so it is also rendered at a size.
    EXPECT_FALSE(i.pixmap(22, 22).toImage().isNull()) << s;
  }
  EXPECT_TRUE(iconoBarraDe("no.existe").isNull());
}

TEST_F(InterfazQtTest, UnaVentanaSeHaceUnaVezYCerrarlaLaEsconde) {
  ui.crearVentana(TipoVentana::permiso, "Permiso de Accesibilidad", {460, 360});
  QWidget* w = ui.ventana(TipoVentana::permiso);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Permiso de Accesibilidad");
  EXPECT_FALSE(w->isVisible());
  auto estado = ui.mostrarVentana(TipoVentana::permiso);
  EXPECT_TRUE(estado.visible);
  EXPECT_EQ(w->size(), QSize(460, 360));
  // The frame may include the window's borders, so it can be wider than the 460 asked for.
  EXPECT_GE(estado.marco.ancho, 460);
  w->close();  // the user's close button
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(ui.mostrarVentana(TipoVentana::permiso).visible);
  EXPECT_EQ(ui.ventana(TipoVentana::permiso), w);
  // One factory call after two showings: the second reused the hidden widget.
  EXPECT_EQ(fabricadas, std::vector{TipoVentana::permiso});
  ui.cerrarVentana(TipoVentana::permiso);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(InterfazQtTest, SinBandejaLoDiceYSigue) {
  if (ui.hayBandeja()) GTEST_SKIP() << "este escritorio tiene bandeja";
  EXPECT_NE(errores.str().find("no tiene bandeja del sistema"), std::string::npos);
  ui.mostrarBarra(barraDe({true, std::nullopt, true, "1.0"}));
  EXPECT_FALSE(ui.bandeja().isVisible());
}

// The whole start-up on the simulated desktop, shown through Qt.
TEST_F(InterfazQtTest, ElArranqueSinPermisoMuestraLaVentanaDelPermiso) {
  sim::Escritorio e;
  e.eventos.permiso.desde = std::nullopt;
  Aplicacion app(e.plataforma());
  // The callback refers to app, a local, so the menu may be triggered only while this test runs.
  ui.alElegir([&](AccionMenu a) { app.tramolaApp()->elegir(a); });
  ASSERT_TRUE(app.arrancarApp(ui));
  QWidget* w = ui.ventana(TipoVentana::permiso);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(ui.simbolo(), "hand.raised.slash");
  auto lineas = e.registro.lineas();
  ASSERT_FALSE(lineas.empty());
  // The frame's figures between the parentheses depend on the platform, so only the two ends of
  // the line are compared.
  EXPECT_TRUE(lineas.back().starts_with("Tramola: ventana \"Permiso de Accesibilidad\" ("));
  EXPECT_TRUE(lineas.back().ends_with(") visible=true"));
  // "Ajustes…" from the tray reaches the delegate.
  ui.menu().actions()[2]->trigger();
  ASSERT_NE(ui.ventana(TipoVentana::ajustes), nullptr);
  EXPECT_EQ(ui.ventana(TipoVentana::ajustes)->windowTitle(), "Tramola");
}

}  // namespace
}  // namespace tramola::qt
