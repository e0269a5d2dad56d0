#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <deque>
#include <fstream>
// After Qt and the standard headers: Xlib's macros clash with their names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/pantallas_x11.h"
#include "backends/posix/archivos_posix.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"
#include "engine/ajustes_motor.h"
#include "files/atajos_archivos.h"
#include "files/copia_descarga.h"
#include "files/globo.h"
#include "files/textos.h"
#include "main/textos_linux.h"
#include "ui/qt/aviso_qt.h"

namespace tramola {
namespace {

QString carpetaCapturas;

// The copy bubble's title as the Linux application words it.
const std::string& copiado() {
  static const std::string texto = textosLinux("").copiado;
  return texto;
}

void procesar(int ms = 50) {
  QEventLoop bucle;
  QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
  bucle.exec();
}

// What xclip, another client, reads from the clipboard as `tipo`; none without xclip.
std::optional<QByteArray> leerConXclip(const QString& tipo) {
  if (::access("/usr/bin/xclip", X_OK) != 0) return std::nullopt;
  QProcess xclip;
  QEventLoop bucle;
  QObject::connect(&xclip, &QProcess::finished, &bucle, &QEventLoop::quit);
  QTimer::singleShot(10000, &bucle, &QEventLoop::quit);
  // The loop must run meanwhile: this process owns the selection and answers xclip's requests.
  xclip.start("/usr/bin/xclip", {"-selection", "clipboard", "-t", tipo, "-o"});
  bucle.exec();
  if (xclip.state() != QProcess::NotRunning) xclip.kill();
  xclip.waitForFinished();
  return xclip.readAllStandardOutput();
}

TEST(PortapapelesQt, OfreceElArchivoComoListaDeUrlsArchivoCopiadoYTexto) {
  if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "falta xclip (paquete xclip)";
  qt::PortapapelesQt p;
  p.escribirUrls({UrlArchivo{"/home/ana/Descargas/informe final.pdf"}});
  procesar();
  auto tipos = leerConXclip("TARGETS");
  ASSERT_TRUE(tipos);
  for (const char* t : {"text/uri-list", "x-special/gnome-copied-files", "UTF8_STRING"}) {
    EXPECT_TRUE(tipos->split('\n').contains(t)) << t << " no está en:\n" << tipos->toStdString();
  }
  const std::string url = "file:///home/ana/Descargas/informe%20final.pdf";
  EXPECT_EQ(leerConXclip("text/uri-list")->toStdString(), url + "\r\n");
  EXPECT_EQ(leerConXclip("x-special/gnome-copied-files")->toStdString(), "copy\n" + url);
  // As text, one shell word: a space would split it in a terminal.
  EXPECT_EQ(leerConXclip("UTF8_STRING")->toStdString(), "'/home/ana/Descargas/informe final.pdf'");

  // A new copy replaces the old one whole.
  p.escribirUrls({UrlArchivo{"/tmp/otro.zip"}});
  procesar();
  EXPECT_EQ(leerConXclip("text/uri-list")->toStdString(), "file:///tmp/otro.zip\r\n");
}

// What bash makes of `texto` pasted after a command: each word it reads, in <>.
std::optional<std::string> palabrasEnBash(const QByteArray& texto) {
  QProcess bash;
  bash.start("/bin/bash", {"--norc", "-c", "printf '<%s>' " + QString::fromUtf8(texto)});
  if (!bash.waitForFinished(10000)) return std::nullopt;
  return bash.readAllStandardOutput().toStdString();
}

// The text a terminal gets on paste: the paths as shell words on one line, never a raw control
// character (a newline runs what follows it, ^C interrupts, ESC[201~ ends a bracketed paste), and
// no text at all for a name that UTF-8 cannot say.
TEST(PortapapelesQt, ElTextoEsUnaPalabraDeShellPorArchivoYNuncaUnControlCrudo) {
  if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "falta xclip (paquete xclip)";
  struct Caso {
    const char* nombre;
    std::vector<std::string> rutas;
    std::optional<std::string> texto;  // when the exact text matters
  };
  const Caso casos[] = {
      {"letras de cualquier idioma, sin comillas",
       {"/tmp/canción_ñandú-2.txt"},
       "/tmp/canción_ñandú-2.txt"},
      {"lo que el shell interpreta, entre comillas simples",
       {"/tmp/it's $HOME `id` *.txt"},
       R"('/tmp/it'\''s $HOME `id` *.txt')"},
      {"un salto de línea no corre lo que sigue",
       {"/tmp/a\nrm -rf ~\n.txt"},
       R"($'/tmp/a\nrm -rf ~\n.txt')"},
      {"^C, ESC, fin de pegado y un control C1",
       {"/tmp/\x03\x1b[201~\xc2\x85'\\.txt"},
       R"($'/tmp/\003\033[201~\302\205\'\\.txt')"},
      {"varios archivos en una línea",
       {"/tmp/uno.txt", "/tmp/dos tres.txt"},
       "/tmp/uno.txt '/tmp/dos tres.txt'"},
  };
  qt::PortapapelesQt p;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<UrlArchivo> urls;
    std::string palabras;
    for (const auto& r : c.rutas) {
      urls.push_back(UrlArchivo{r});
      palabras += "<" + r + ">";
    }
    p.escribirUrls(urls);
    procesar();
    auto texto = leerConXclip("UTF8_STRING");
    ASSERT_TRUE(texto);
    if (c.texto) {
      EXPECT_EQ(texto->toStdString(), *c.texto);
    }
    for (char b : *texto) {
      auto u = static_cast<unsigned char>(b);
      EXPECT_FALSE(u < 0x20 || u == 0x7f) << "un control crudo: " << int(u);
    }
    EXPECT_EQ(palabrasEnBash(*texto), palabras) << texto->toStdString();
  }

  // Not UTF-8: no path as text, only the file's URL, whose percent-encoding carries any byte
  // (Qt says it as text/plain too).
  const std::string url = "file:///tmp/lat%EDn1-%FF.txt";
  p.escribirUrls({UrlArchivo{"/tmp/lat\xedn1-\xff.txt"}});
  procesar();
  auto tipos = leerConXclip("TARGETS");
  ASSERT_TRUE(tipos);
  for (const char* t : {"UTF8_STRING", "STRING", "TEXT"}) {
    EXPECT_FALSE(tipos->split('\n').contains(t)) << t << " está en:\n" << tipos->toStdString();
  }
  if (tipos->split('\n').contains("text/plain")) {
    EXPECT_EQ(leerConXclip("text/plain")->toStdString(), url);
  }
  EXPECT_EQ(leerConXclip("text/uri-list")->toStdString(), url + "\r\n");
  EXPECT_EQ(leerConXclip("x-special/gnome-copied-files")->toStdString(), "copy\n" + url);
}

TEST(MedidorTextoQt, MideConLaFuenteReal) {
  qt::MedidorTextoQt m;
  double corto = m.anchoNatural("Copiado", kFuenteTituloAviso);
  EXPECT_GT(corto, 20);
  EXPECT_GT(m.anchoNatural("Copiado: pegalo con ⌘V", kFuenteTituloAviso), corto);
  // The semibold title is wider than the same text in the detail's regular, smaller font.
  EXPECT_GT(corto, m.anchoNatural("Copiado", kFuenteDetalleAviso));
  EXPECT_EQ(m.anchoNatural("", kFuenteDetalleAviso), 0);
}

// A main queue that keeps what is posted, for the test to run when it says.
class ColaGuardada final : public ColaPrincipal {
 public:
  void publicar(Tarea t) override { tareas.push_back(std::move(t)); }
  void publicarTras(double, Tarea t) override { tareas.push_back(std::move(t)); }
  Suscripcion temporizadorRepetido(double, Tarea) override { return {}; }
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string&) override { return nullptr; }
  std::deque<Tarea> tareas;
};

class GloboQt : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    conexion = linux_::ConexionX11::abrir(std::nullopt, registro, error);
    ASSERT_TRUE(conexion) << error;
    ventanas = std::make_unique<linux_::VentanasEwmh>(*conexion);
    pantallas = std::make_unique<linux_::PantallasX11>(*ventanas);
    paneles = std::make_unique<qt::PanelesAvisoQt>();
    globo = std::make_unique<Globo>(*paneles, medidor, *pantallas, cola);
    // Something light behind the bubble, as a desktop would have, for the pictures.
    fondo.setStyleSheet("background: #d8dde3");
    fondo.setGeometry(QGuiApplication::primaryScreen()->geometry());
    fondo.show();
    procesar();
  }

  // The bubble on screen, and its labels' texts.
  QWidget* globoVisible() {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w != &fondo && !w->findChildren<QLabel*>().isEmpty()) return w;
    }
    return nullptr;
  }
  static QStringList textos(QWidget* w) {
    QStringList r;
    for (auto* l : w->findChildren<QLabel*>()) r << l->text();
    return r;
  }
  void capturar(QWidget* w, const char* nombre) {
    if (carpetaCapturas.isEmpty()) return;
    QRect r = w->geometry().adjusted(-40, -30, 40, 30);
    QImage img = QGuiApplication::primaryScreen()
                     ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                     .toImage();
    EXPECT_TRUE(img.save(carpetaCapturas + "/" + nombre + ".png"));
  }

  posix::prueba::RegistroMemoria registro;
  std::unique_ptr<linux_::ConexionX11> conexion;
  std::unique_ptr<linux_::VentanasEwmh> ventanas;
  std::unique_ptr<linux_::PantallasX11> pantallas;
  std::unique_ptr<qt::PanelesAvisoQt> paneles;
  qt::MedidorTextoQt medidor;
  ColaGuardada cola;
  std::unique_ptr<Globo> globo;
  QWidget fondo;
};

TEST_F(GloboQt, AbajoAlCentroSinFocoYTransparenteAlMouse) {
  globo->mostrarGlobo(copiado(), std::string_view("informe final.pdf"));
  procesar();
  QWidget* w = globoVisible();
  ASSERT_TRUE(w);
  EXPECT_EQ(textos(w), (QStringList{QString::fromStdString(copiado()), "informe final.pdf"}));
  // Placed as the bubble's logic says, on the whole screen (no panels here): centred, 90 above
  // the bottom, 54 high with a detail, as wide as the measured title plus the margins.
  QRect pantalla = QGuiApplication::primaryScreen()->geometry();
  Tamano t = tamanoGlobo(medidor, copiado(), "informe final.pdf");
  EXPECT_EQ(w->geometry(),
            QRect(static_cast<int>(std::lround(pantalla.width() / 2.0 - t.ancho / 2)),
                  pantalla.height() - 90 - 54, static_cast<int>(std::lround(t.ancho)), 54));
  // Never focused, above everything, and the mouse goes through it.
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  Display* dpy = conexion->pantalla();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, w->winId(), &a));
  EXPECT_TRUE(a.override_redirect);
  int n = -1, orden = 0;
  XRectangle* entrada = XShapeGetRectangles(dpy, w->winId(), ShapeInput, &n, &orden);
  EXPECT_EQ(n, 0) << "la burbuja recibe el mouse";
  if (entrada) XFree(entrada);
  capturar(w, "globo-copiado");

  // The fade hides it and forgets it.
  ASSERT_EQ(cola.tareas.size(), 1u);
  auto fundir = std::move(cola.tareas.front());
  cola.tareas.pop_front();
  fundir();
  procesar(500);
  EXPECT_EQ(globoVisible(), nullptr);
}

TEST_F(GloboQt, UnDetalleLargoSeCortaAlMedioYGuardaLaExtension) {
  std::string largo =
      "un nombre de archivo tan largo que no entra en ninguna burbuja del mundo.pdf";
  globo->mostrarGlobo("Copiado", std::string_view(largo));
  procesar();
  QWidget* w = globoVisible();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->width(), 420);
  QString detalle = textos(w).value(1);
  EXPECT_TRUE(detalle.startsWith("un nombre")) << detalle.toStdString();
  EXPECT_TRUE(detalle.endsWith("mundo.pdf")) << detalle.toStdString();
  EXPECT_TRUE(detalle.contains(QChar(0x2026))) << detalle.toStdString();
}

TEST_F(GloboQt, UnAtajoSinDestinoLoDiceEnLaBurbujaYLaNuevaReemplazaALaAnterior) {
  posix::ArchivosPosix archivos;
  posix::EspacioTrabajoAusente espacio;
  AperturaAtajos apertura(archivos, espacio, *globo);
  globo->mostrarGlobo("Anterior");
  procesar();
  apertura.abrirAtajo("/no/existe/Presupuesto 2026.ods");
  procesar();
  QWidget* w = globoVisible();
  ASSERT_TRUE(w);
  EXPECT_EQ(textos(w), (QStringList{"No encuentro Presupuesto 2026.ods",
                                    QString::fromUtf8(textos::kSeMovio.data())}));
  int visibles = 0;
  for (auto* t : QApplication::topLevelWidgets()) {
    visibles += t->isVisible() && t != &fondo;
  }
  EXPECT_EQ(visibles, 1) << "la burbuja anterior sigue a la vista";
  capturar(w, "globo-no-encuentro");
}

// The whole copy on the desktop's run loop, as the application runs it: the folder is read on
// the loop's serial queue, the clipboard and the bubble are set back on the loop.
TEST_F(GloboQt, LaUltimaDescargaQuedaEnElPortapapelesYLoDiceLaBurbuja) {
  if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "falta xclip (paquete xclip)";
  posix::prueba::CarpetaTemporal descargas;
  std::ofstream(descargas.ruta() + "/viejo.txt") << "a";
  ::usleep(20000);  // birth times a little apart
  std::ofstream(descargas.ruta() + "/factura marzo.pdf") << "b";
  std::ofstream(descargas.ruta() + "/a medias.crdownload") << "c";
  posix::BuclePosix bucle;
  QSocketNotifier listo(bucle.descriptor(), QSocketNotifier::Read);
  QObject::connect(&listo, &QSocketNotifier::activated, [&bucle] { bucle.atender(); });
  posix::ArchivosPosix archivos;
  qt::PortapapelesQt portapapeles;
  Globo globoBucle(*paneles, medidor, *pantallas, bucle);
  AjustesMotor ajustes;
  ajustes.copiarUltimaDescarga.fijar(true);
  ajustes.carpetaDescarga = descargas.ruta();
  CopiaDescarga copia(ajustes, archivos, bucle, portapapeles, globoBucle);
  copia.fijarTextoCopiado(copiado());
  copia.copiarDescargaReciente();
  for (int i = 0; i < 100 && !globoVisible(); ++i) procesar(20);
  QWidget* w = globoVisible();
  ASSERT_TRUE(w) << "no apareció la burbuja";
  EXPECT_EQ(textos(w), (QStringList{QString::fromStdString(copiado()), "factura marzo.pdf"}));
  auto tipos = leerConXclip("TARGETS");
  for (const char* t : {"text/uri-list", "x-special/gnome-copied-files", "UTF8_STRING"}) {
    EXPECT_TRUE(tipos->split('\n').contains(t)) << t;
  }
  EXPECT_EQ(leerConXclip("text/uri-list")->toStdString(),
            UrlArchivo{descargas.ruta() + "/factura marzo.pdf"}.texto() + "\r\n");
}

}  // namespace
}  // namespace tramola

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) tramola::carpetaCapturas = QString::fromLocal8Bit(argv[1]);
  return RUN_ALL_TESTS();
}
