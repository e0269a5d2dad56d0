/*
 * Builds the application's Qt windows over the simulated services of BancoVistas and compares them
 * with the descriptions they are drawn from. A typical test creates a window from the facilities
 * f, changes something by a click, a key or a write from outside, calls procesar() so that the
 * window can rebuild, and then looks its widgets up again. esperarTextos checks that described
 * texts exist, conTexto finds what is visible now, and capturar and nadaRecortado judge the
 * drawing. VentanasLinuxQt repeats the work with the Linux texts, and main creates the one
 * QApplication before any test runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <iostream>
#include <set>

#include "app/banco_vistas.h"
#include "main/textos_linux.h"
#include "ui/qt/ventana_ajustes.h"

namespace tramola {
namespace {

// Set by main from the command line. While it is empty, capturar still checks the pictures but
// writes none.
QString carpetaCapturas;

void procesar() {
  // Several turns, because handling one event can post others: a change may rebuild a page, whose
  // layout and deletions then come in later turns.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    // Replaced pages are deleted later; without a running loop that happens only here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Every text a user reads in the widgets under `w`, as plain text.
std::set<std::string> textosDe(QWidget* w) {
  // findChildren goes down the whole tree and includes hidden widgets, so pages of tabs not in
  // front are read too. Being in this set means that a text exists, not that it is on screen.
  std::set<std::string> r;
  for (auto* l : w->findChildren<QLabel*>()) {
    // Rich labels hold markup: "<b>Hoy</b>" has to be read as "Hoy" to match a description.
    auto t = l->textFormat() == Qt::RichText
                 ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                 : l->text();
    // U+2028 is Unicode's line separator; as '\n' a line break compares equal whichever way the
    // label holds it.
    t.replace(QChar(0x2028), '\n');
    r.insert(t.toStdString());
  }
  for (auto* b : w->findChildren<QAbstractButton*>()) r.insert(b->text().toStdString());
  for (auto* g : w->findChildren<QGroupBox*>()) r.insert(g->title().toStdString());
  for (auto* c : w->findChildren<QComboBox*>()) {
    // Each option counts, not only the chosen one.
    for (int i = 0; i < c->count(); ++i) r.insert(c->itemText(i).toStdString());
  }
  // The tab bar paints its titles itself; no label or button holds them, so they are asked of the
  // QTabWidget.
  for (auto* t : w->findChildren<QTabWidget*>()) {
    for (int i = 0; i < t->count(); ++i) r.insert(t->tabText(i).toStdString());
  }
  return r;
}

// The texts of a description as the widgets show them (bold marks drawn, not written).
void esperarTextos(const vista::Nodo& d, QWidget* w) {
  auto hay = textosDe(w);
  for (auto t : vista::textosVisibles(d)) {
    // Removes the marks one at a time: "a **b** c" becomes "a b** c", then "a b c", and the loop
    // ends when none is found.
    for (auto p = t.find("**"); p != std::string::npos; p = t.find("**")) t.erase(p, 2);
    // The check goes one way: a text in the window that the description lacks does not fail here,
    // so tests check absences with conTexto.
    EXPECT_TRUE(hay.count(t)) << "falta en la ventana: " << t;
  }
}

// Writes the picture (when it has a name) and checks that it shows something: several colours,
// none covering (nearly) all of it.
void capturar(QWidget* w, const std::string& nombre) {
  procesar();
  // RGB32 has no alpha, so pixels that look the same also count as the same colour.
  QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(img.isNull());
  std::map<QRgb, int> colores;
  for (int y = 0; y < img.height(); y += 2) {
    for (int x = 0; x < img.width(); x += 2) ++colores[img.pixel(x, y)];
  }
  // The samples taken above: every other row and column starting at 0, hence the rounding up. A
  // picture 460 by 360 gives 180 * 230 = 41400, and its commonest colour must stay under 40986 of
  // them.
  int total = ((img.height() + 1) / 2) * ((img.width() + 1) / 2);
  int mayor = 0;
  for (const auto& [c, n] : colores) mayor = std::max(mayor, n);
  EXPECT_GT(colores.size(), 8u) << nombre;
  EXPECT_LT(mayor, total * 99 / 100) << nombre;
  // An empty name asks for the checks alone, without a file, even when a folder was given.
  if (!carpetaCapturas.isEmpty() && !nombre.empty()) {
    QDir().mkpath(carpetaCapturas);
    EXPECT_TRUE(img.save(carpetaCapturas + "/" + QString::fromStdString(nombre) + ".png"));
  }
}

// Returns the first widget of type T whose text matches exactly and which is visible, or nullptr.
// Widgets on a tab that is not in front are not visible, so the tab has to be selected first. A
// nullptr can thus mean removed or merely hidden.
template <class T>
T* conTexto(QWidget* w, const QString& texto) {
  for (auto* c : w->findChildren<T*>()) {
    if (c->text() == texto && c->isVisible()) return c;
  }
  return nullptr;
}

// The common starting point: two apps in the catalogue, F3 assigned to one of them, and two file
// shortcuts. Tests count on these numbers and labels.
class VentanasQt : public ::testing::Test {
 protected:
  VentanasQt() {
    b.instalarApp("org.gnome.Nautilus", "/usr/share/applications/org.gnome.Nautilus.desktop");
    b.e.catalogoApps.instaladas = {{.ruta = "/usr/share/applications/org.gnome.Nautilus.desktop",
                                    .bundleId = "org.gnome.Nautilus",
                                    .nombre = "Archivos",
                                    .icono = "system-file-manager"},
                                   {.ruta = "/usr/share/applications/firefox-esr.desktop",
                                    .bundleId = "firefox-esr",
                                    .nombre = "Firefox ESR",
                                    .icono = "firefox-esr"}};
    b.ajustes.asignarTeclaF(3, "org.gnome.Nautilus");
    b.crearCarpeta("/Users/usuario/Proyectos");
    b.guardarAtajo(KEY_P, kCtrl | kAlt, "⌃⌥P", "~/Proyectos");
    // Unlike the folder above, nothing here creates this file in the simulated system.
    b.guardarAtajo(KEY_T, kMayus | kSuper, "⇧⌘T", "/Volumes/Viejo/Tesis.pdf");
  }

  BancoVistas b;
  qt::MonitorTeclasQt monitorQt;
  // Built from b and monitorQt, so it is declared after both and destroyed before them. It is
  // filled before the constructor's body runs; a derived fixture can still change its fields, as
  // long as it does so before a window is created.
  FacilidadesVistas f = b.facilidades(&monitorQt);
};

TEST_F(VentanasQt, CadaPestanaMuestraLosTextosDeSuDescripcionYSeFotografia) {
  b.ajustes.tapaCerradaDespierta.fijar(true);
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  procesar();
  EXPECT_EQ(w->windowTitle(), "Tramola");
  EXPECT_EQ(w->size(), QSize(520, 560));
  auto* pestanas = w->findChild<QTabWidget*>();
  ASSERT_NE(pestanas, nullptr);
  ASSERT_EQ(pestanas->count(), 3);
  // A second view over the same facilities gives the expected texts, so rewording a description
  // needs no change here.
  VistaAjustes v(f);
  auto d = v.describir();
  const char* nombres[] = {"", "", ""};
  for (int i = 0; i < 3; ++i) {
    pestanas->setCurrentIndex(i);
    // Child i of the description is page i of the tabs.
    esperarTextos(d.hijos[static_cast<std::size_t>(i)], w.get());
    capturar(w.get(), nombres[i]);
  }
}

TEST_F(VentanasQt, LosControlesEscribenYLoDeAfueraSeVeEnElActo) {
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  procesar();
  auto* brillo = conTexto<QCheckBox>(w.get(), "Arriba / abajo en el borde derecho: brillo");
  ASSERT_NE(brillo, nullptr);
  brillo->click();
  // The click writes the preference at once; only the redrawing waits for procesar().
  EXPECT_EQ(b.e.preferencias.objeto("gestoBrillo"), Valor(false));
  procesar();
  EXPECT_EQ(conTexto<QLabel>(w.get(), "Ancho de la zona de brillo"), nullptr);

  // As `tramola defaults write gestoBrillo true` would: the row is back without any click.
  b.e.preferencias.escribirDesdeFuera("gestoBrillo", Valor(true));
  procesar();
  EXPECT_NE(conTexto<QLabel>(w.get(), "Ancho de la zona de brillo"), nullptr);
  // The fraction is shown as a percentage: 0.3 reads "30 %" in the label below.
  b.e.preferencias.escribirDesdeFuera("zonaBrillo", Valor(0.3));
  procesar();
  EXPECT_NE(conTexto<QLabel>(w.get(), "Hoy: el 30 % derecho del trackpad."), nullptr);

  auto* pestanas = w->findChild<QTabWidget*>();
  pestanas->setCurrentIndex(1);
  procesar();
  // The file shortcuts too, as `tramola defaults write atajosArchivos …` leaves them.
  EXPECT_NE(conTexto<QLabel>(w.get(), "⌃⌥P"), nullptr);
  // The write replaces the whole list, so ⌘F appears and the fixture's ⌃⌥P goes.
  b.e.preferencias.escribirDesdeFuera(
      "atajosArchivos", Valor(Arreglo{Diccionario{{"tecla", 3},
                                                  {"mods", 0x100000},
                                                  {"etiqueta", "⌘F"},
                                                  {"ruta", "/Users/usuario/Proyectos"}}}));
  procesar();
  EXPECT_NE(conTexto<QLabel>(w.get(), "⌘F"), nullptr);
  EXPECT_EQ(conTexto<QLabel>(w.get(), "⌃⌥P"), nullptr);
  // Looked up again, since a rebuild can replace the widgets and leave older pointers dangling.
  pestanas = w->findChild<QTabWidget*>();
  auto* junto = w->findChild<QWidget*>("atajosVentanasTeclas")->findChild<QComboBox*>();
  ASSERT_NE(junto, nullptr);
  junto->setCurrentIndex(1);
  // Qt emits activated only when a person chooses an option, not on setCurrentIndex, so the test
  // emits it itself.
  emit junto->activated(1);
  EXPECT_EQ(b.e.preferencias.entero("atajosVentanasTeclas"), 524288);
  procesar();
  pestanas = w->findChild<QTabWidget*>();
  EXPECT_EQ(pestanas->currentIndex(), 1);  // a rebuilt window stays on its tab
  auto* aviso = w->findChild<QLabel*>("atajosVentanas/opcion");
  ASSERT_NE(aviso, nullptr);
  // The colour is read from the label's palette, so the warning has to be coloured there for this
  // to hold.
  EXPECT_EQ(aviso->palette().color(QPalette::WindowText), QColor(0xE6, 0x7E, 0x00));
}

TEST_F(VentanasQt, LaHojaDelEditorGrabaYAvisa) {
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  w->findChild<QTabWidget*>()->setCurrentIndex(1);
  procesar();
  conTexto<QPushButton>(w.get(), "Agregar atajo…")->click();
  procesar();
  // The sheet is a child of the settings window, which is why it can be found from w.
  auto* hoja = w->findChild<QDialog*>();
  ASSERT_NE(hoja, nullptr);
  ASSERT_TRUE(hoja->isVisible());
  conTexto<QPushButton>(hoja, "Grabar")->click();
  procesar();
  EXPECT_NE(conTexto<QLabel>(hoja, "Apretá la combinación…"), nullptr);
  // Super+E on this desktop is ⌘E.
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_E, Qt::MetaModifier, "e");
  // sendEvent hands the key straight to the sheet and returns once it is handled, so neither focus
  // nor the window system takes part.
  QApplication::sendEvent(hoja, &tecla);
  procesar();
  EXPECT_NE(conTexto<QLabel>(hoja, "⌘E"), nullptr);
  EXPECT_NE(conTexto<QLabel>(hoja,
                             "⌘E es un atajo de macOS o de muchas apps: deja de funcionar en "
                             "todas, salvo en las exceptuadas."),
            nullptr);
  // Recording a combination is not enough to save: no destination has been chosen in this test.
  EXPECT_FALSE(conTexto<QPushButton>(hoja, "Guardar")->isEnabled());
  // The sheet's texts are looked for in the whole window, against a fresh description of the
  // keyboard tab.
  esperarTextos(VistaAjustes(f).pestanaTeclado(), w.get());
  capturar(hoja, "");

  // Esc on the sheet cancels it.
  hoja->reject();
  procesar();
  // After cancelling, the dialog may be deleted or just hidden; both are accepted.
  EXPECT_FALSE(w->findChild<QDialog*>() && w->findChild<QDialog*>()->isVisible());
  // The fixture's two shortcuts and no third: the recorded ⌘E was not saved.
  EXPECT_EQ(b.atajos.lista().size(), 2u);
}

TEST_F(VentanasQt, LaVentanaDelPermisoEnSusDosEstados) {
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::permiso, f));
  w->show();
  procesar();
  EXPECT_EQ(w->windowTitle(), "Permiso de Accesibilidad");
  EXPECT_EQ(w->size(), QSize(460, 360));
  VistaPermiso v(f.permiso);
  esperarTextos(v.describir().hijos.front(), w.get());
  capturar(w.get(), "");
  conTexto<QPushButton>(w.get(), "Abrir Accesibilidad en Ajustes del Sistema")->click();
  EXPECT_EQ(b.pedidosPermiso, 1);

  // The flag changes first and the notice follows, so whoever reads the state on being notified
  // finds it granted.
  b.concedido = true;
  b.cambiosPermiso.avisar();
  procesar();
  // The same v describes the new state: describir() builds its answer from the state at the time
  // of the call.
  esperarTextos(v.describir().hijos.front(), w.get());
  EXPECT_EQ(conTexto<QPushButton>(w.get(), "Abrir Accesibilidad en Ajustes del Sistema"), nullptr);
  capturar(w.get(), "");
}

TEST_F(VentanasQt, ElSelectorDeApps) {
  std::unique_ptr<QDialog> d(
      qt::crearSelectorApps(b.e.catalogoApps.apps(), PedidoApp{.titulo = "Elegí la app para F5"}));
  // show() and not exec(), which would block here waiting for an answer.
  d->show();
  procesar();
  auto* lista = d->findChild<QListWidget*>("apps");
  // Both apps come from the catalogue passed in; Firefox was never given to instalarApp and is
  // listed all the same.
  ASSERT_EQ(lista->count(), 2);
  EXPECT_EQ(lista->item(1)->text(), "Firefox ESR");
  capturar(d.get(), "selector-apps");
}

// Nothing cut: no page of a tab needs a horizontal scroll bar, and a window without scrolling has
// room for everything its layout asks.
void nadaRecortado(QWidget* w, const std::string& donde) {
  // Sizes and scroll ranges are right only once the pending layout work has been done.
  procesar();
  for (auto* area : w->findChildren<QScrollArea*>()) {
    // Areas on tabs that are not in front may not be laid out yet, so each tab has to be checked
    // while it is selected.
    if (!area->isVisible()) continue;
    // A maximum of 0 means there is nowhere to scroll: the content is no wider than the area that
    // shows it.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << donde << ": algo no entra a lo ancho";
  }
  if (w->findChildren<QScrollArea*>().isEmpty() && w->layout()) {
    // The least size at which the layout fits its contents, margins included. In a window 360
    // high, a minimum of 360 passes and 361 fails.
    auto minimo = w->layout()->totalMinimumSize();
    EXPECT_LE(minimo.height(), w->height()) << donde << ": algo no entra a lo alto";
    EXPECT_LE(minimo.width(), w->width()) << donde << ": algo no entra a lo ancho";
  }
}

// The windows of the Linux application: its texts, only what acts, the commands to copy. These
// are the pictures of docs/screenshots.
class VentanasLinuxQt : public VentanasQt {
 protected:
  // Runs after the base constructor, so it replaces fields of an f that is already filled.
  VentanasLinuxQt() {
    f.textos = textosLinux("0.1.0");
    f.textos.ayudanteFalta = [] {
      return indicacionAyudante({.grupoExiste = true, .usuario = "ana"});
    };
    f.alcance = [](std::string_view clave) { return alcanceLinux(TipoSesion::x11, clave); };
    f.permiso.orden = [] { return std::string("sudo usermod -aG input ana"); };
    // This and the next two stand in for the system and leave a trace the tests can read. They
    // write to members that are destroyed before the inherited f, so a window made from f must not
    // outlive the test's body.
    f.abrirAjustesTrackpad = std::function<void()>([this] { ++panelesAbiertos; });
    f.copiarTexto = [this](const std::string& t) { copiado = t; };
    f.salir = [this] { ++salidas; };
  }
  int panelesAbiertos = 0;
  int salidas = 0;
  std::string copiado;
};

TEST_F(VentanasLinuxQt, LasTresPestanasConLosTextosDeLinux) {
  b.ajustes.tapaCerradaDespierta.fijar(true);
  // The lid's state is refreshed by hand after its setting changes, so the window is built from
  // the new one.
  b.tapa.actualizar();
  b.ajustes.atajosVentanas.fijar(true);
  // The same value that the chooser's second option stores in
  // LosControlesEscribenYLoDeAfueraSeVeEnElActo.
  b.ajustes.atajosVentanasTeclas.fijar(524288);
  b.concedido = true;
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  procesar();
  auto* pestanas = w->findChild<QTabWidget*>();
  ASSERT_NE(pestanas, nullptr);
  EXPECT_EQ(pestanas->tabText(0), "Touchpad");
  VistaAjustes v(f);
  auto d = v.describir();
  const char* nombres[] = {"ajustes-trackpad", "ajustes-teclado", "ajustes-general"};
  for (int i = 0; i < 3; ++i) {
    pestanas->setCurrentIndex(i);
    esperarTextos(d.hijos[static_cast<std::size_t>(i)], w.get());
    nadaRecortado(w.get(), nombres[i]);
    if (i == 1) {
      // The keyboard's picture from the shortcuts on, past the F keys.
      procesar();
      auto* area = qobject_cast<QScrollArea*>(pestanas->currentWidget());
      for (auto* g : w->findChildren<QGroupBox*>()) {
        // g->y() counts from the top of the box's parent, here taken as the scrolled page, so
        // using it as the bar's value brings the box to the top. The bar limits it to its own
        // maximum if the page ends sooner.
        if (area && g->title() == "Atajos a carpetas y archivos") {
          area->verticalScrollBar()->setValue(g->y());
        }
      }
    }
    capturar(w.get(), nombres[i]);
  }
  pestanas->setCurrentIndex(1);
  procesar();
  // The fixture saved this shortcut with the label "⌃⌥P"; here it is written the Linux way.
  EXPECT_NE(conTexto<QLabel>(w.get(), "Ctrl+Alt+P"), nullptr);
  pestanas->setCurrentIndex(0);
  procesar();
  // esperarTextos would not notice an extra control, so its absence is checked on its own.
  EXPECT_EQ(conTexto<QCheckBox>(w.get(), "Botón verde al revés"), nullptr);
  conTexto<QPushButton>(w.get(), "Abrir ajustes del touchpad")->click();
  EXPECT_EQ(panelesAbiertos, 1);

  // The lid section on its own, where the package left the user out of the helper's group.
  pestanas->setCurrentIndex(2);
  procesar();
  QGroupBox* tapa = nullptr;
  for (auto* g : w->findChildren<QGroupBox*>()) {
    if (g->title() == "Tapa cerrada") tapa = g;
  }
  ASSERT_NE(tapa, nullptr);
  // f.salir only counts here, so the window stays open and the test can go on using it.
  conTexto<QPushButton>(w.get(), "Salir")->click();
  EXPECT_EQ(salidas, 1);
  // Searched inside the section only, as the rest of the window is of no interest here.
  EXPECT_EQ(conTexto<QPushButton>(tapa, "Abrir Ítems de inicio"), nullptr);
  conTexto<QPushButton>(tapa, "Copiar la orden")->click();
  // The command follows from the reading set in the fixture: the group exists and the user is
  // "ana".
  EXPECT_EQ(copiado, "sudo usermod -aG tramola ana");
  capturar(tapa, "ajustes-tapa");
}

// Whatever the lid section says is missing, its command and button fit the General tab.
TEST_F(VentanasLinuxQt, LaPestanaGeneralNoSeRecortaConNingunaOrdenDelAyudante) {
  b.ajustes.tapaCerradaDespierta.fijar(true);
  b.tapa.actualizar();
  // The readings differ in how far the user has got with the helper's group; the long name in the
  // second makes for a wider command.
  const LecturaAyudante casos[] = {
      {.usuario = "ana"},
      {.grupoExiste = true, .usuario = "maximiliano.fernandez"},
      {.grupoExiste = true, .procesoEnGrupo = true, .usuario = "ana"},
  };
  for (const auto& c : casos) {
    // c is copied into the lambda because f keeps it after this turn of the loop, until the next
    // one replaces it.
    f.textos.ayudanteFalta = [c] { return indicacionAyudante(c); };
    auto orden = indicacionAyudante(c)->orden;
    SCOPED_TRACE(orden);
    std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
    w->show();
    w->findChild<QTabWidget*>()->setCurrentIndex(2);
    procesar();
    // Without the command's label there would be nothing to cut, and the check below would pass
    // without testing anything.
    ASSERT_NE(w->findChild<QLabel*>("tapa/orden/texto"), nullptr);
    nadaRecortado(w.get(), "ajustes-general");
  }
}

TEST_F(VentanasLinuxQt, LaVentanaDelPermisoDiceLaOrdenYLaCopia) {
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::permiso, f));
  w->show();
  procesar();
  EXPECT_EQ(w->windowTitle(), "Permiso para leer el touchpad");
  // The view takes the Linux texts as well, since the window it is compared with was built from
  // them.
  VistaPermiso v(f.permiso, f.textos);
  esperarTextos(v.describir().hijos.front(), w.get());
  nadaRecortado(w.get(), "permiso-falta");
  capturar(w.get(), "permiso-falta");
  conTexto<QPushButton>(w.get(), "Copiar la orden")->click();
  EXPECT_EQ(copiado, "sudo usermod -aG input ana");

  b.concedido = true;
  b.cambiosPermiso.avisar();
  procesar();
  esperarTextos(v.describir().hijos.front(), w.get());
  nadaRecortado(w.get(), "permiso-concedido");
  capturar(w.get(), "permiso-concedido");
}

TEST_F(VentanasLinuxQt, ElEditorTieneTituloYEscribeLasTeclasComoLinux) {
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  w->findChild<QTabWidget*>()->setCurrentIndex(1);
  procesar();
  conTexto<QPushButton>(w.get(), "Agregar atajo…")->click();
  procesar();
  auto* hoja = w->findChild<QDialog*>();
  ASSERT_NE(hoja, nullptr);
  EXPECT_EQ(hoja->windowTitle(), "Nuevo atajo");
  conTexto<QPushButton>(hoja, "Grabar")->click();
  procesar();
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_E, Qt::MetaModifier, "e");
  QApplication::sendEvent(hoja, &tecla);
  procesar();
  // The same key event that gives ⌘E in the other fixture: only the writing changes.
  EXPECT_NE(conTexto<QLabel>(hoja, "Super+E"), nullptr);
  EXPECT_NE(conTexto<QLabel>(hoja,
                             "Super+E es un atajo del escritorio o de muchas apps: deja de "
                             "funcionar en todas, salvo en las exceptuadas."),
            nullptr);
  nadaRecortado(hoja, "editor-atajo");
  capturar(hoja, "editor-atajo");
  hoja->reject();
  procesar();
}

// The destination chooser of the shortcut editor, answered as a person would: a folder or a file
// selected (or nothing, standing in a folder), then the dialog's button. Its button keeps saying
// what it does, and chooses a folder rather than opening it.
TEST(PanelAbrirQtTest, ElegirDestinoEligeUnaCarpetaOUnArchivo) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString carpeta = tmp.path() + "/Proyectos";
  ASSERT_TRUE(QDir().mkdir(carpeta));
  QFile archivo(tmp.path() + "/notas.txt");
  ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
  // Opening for writing was enough to create the empty file; the chooser needs it to exist, not to
  // hold anything.
  archivo.close();
  struct Caso {
    const char* nombre;
    QString inicial;
    QString seleccion;  // empty: nothing selected
    QString elegida;
  };
  // The third case selects nothing and expects the folder where the dialog opened.
  const Caso casos[] = {
      {"una carpeta seleccionada", tmp.path(), carpeta, carpeta},
      {"un archivo seleccionado", tmp.path(), archivo.fileName(), archivo.fileName()},
      {"nada seleccionado, en la carpeta", carpeta, {}, carpeta},
  };
  sim::CatalogoAppsSim catalogo;
  qt::PanelAbrirQt panel(catalogo);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    QString boton;
    bool pulsado = false;
    QTimer contestar;
    // elegirDestino does not return until the dialog is answered, so the answer has to come from a
    // timer that runs inside the dialog's own event loop.
    QObject::connect(&contestar, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // The dialog is not up yet; the next tick tries again.
      if (!d) return;
      if (pulsado) {  // still open after the button: it chose nothing
        d->reject();
        return;
      }
      if (!c.seleccion.isEmpty()) {
        // Clicked in the list, once the folder has been read.
        auto* lista = d->findChild<QListView*>("listView");
        auto* modelo = lista ? qobject_cast<QFileSystemModel*>(lista->model()) : nullptr;
        ASSERT_NE(modelo, nullptr);
        // QFileSystemModel reads folders in the background, so the index can be invalid on the
        // first ticks.
        auto indice = modelo->index(c.seleccion);
        if (!indice.isValid()) return;  // on the next tick
        lista->selectionModel()->setCurrentIndex(
            indice, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      // Lets the dialog react to the selection before its buttons are read.
      procesar();
      for (auto* b : d->findChildren<QPushButton*>()) {
        // Qt's own button would open the folder: it is not offered.
        EXPECT_FALSE(b->isVisible() && b->text().contains("Abrir")) << b->text().toStdString();
      }
      for (auto* b : d->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->isDefault()) {
          boton = b->text();
          // Text and flag are stored before the click because it can close the dialog. If the
          // dialog survives, the next tick sees pulsado and rejects it, so the test fails on the
          // result instead of waiting forever.
          pulsado = true;
          b->click();
          return;
        }
      }
    });
    // Started before the call below, which blocks.
    contestar.start(50);
    auto elegida = panel.elegirDestino(
        PedidoDestino{.boton = "Elegir",
                      .mensaje = "Elegí la carpeta o el archivo que abre el atajo",
                      .carpetaInicial = c.inicial.toStdString()});
    contestar.stop();
    EXPECT_EQ(boton, "Elegir");
    EXPECT_EQ(elegida, std::optional<std::string>(c.elegida.toStdString()));
  }
}

TEST(TeclasQt, LasTeclasSeTraducenALosCodigosDelPrograma) {
  // With Ctrl held, D arrives as the control character 4, yet the program has to get "d", so the
  // letter cannot be taken from this text as it comes.
  auto t = qt::teclaDeQt(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, "\x04");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tecla, KEY_D);
  EXPECT_EQ(t->modificadores, kCtrl | kAlt);
  EXPECT_EQ(t->caracteres, "d");
  EXPECT_EQ(qt::teclaDeQt(Qt::Key_Left, Qt::MetaModifier, "")->tecla, KEY_LEFT);
  EXPECT_EQ(qt::teclaDeQt(Qt::Key_F5, Qt::NoModifier, "")->tecla, KEY_F5);
  // A modifier on its own is no key yet, so the result is empty.
  EXPECT_FALSE(qt::teclaDeQt(Qt::Key_Control, Qt::ControlModifier, ""));
}

}  // namespace
}  // namespace tramola

int main(int argc, char** argv) {
  // A fixed style keeps sizes and pictures from depending on the desktop's theme.
  QApplication::setStyle("Fusion");
  QApplication app(argc, argv);
  std::string motivo;
  // Missing translations are reported and the tests run anyway.
  if (!tramola::qt::traducirQt(motivo)) std::cerr << motivo << "\n";
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has removed its own options from argv by now: after "--gtest_filter=X fotos",
  // argc is 2 and argv[1] is "fotos".
  if (argc > 1) tramola::carpetaCapturas = QString::fromLocal8Bit(argv[1]);
  return RUN_ALL_TESTS();
}
