// GNOME Shell on Wayland through Tramola's extension: a headless GNOME Shell of its own with the
// extension installed in a test HOME (sesion_gnome.h), a GTK and a Qt client, and the adapter as
// Tramola uses it. Skipped, with the reason, where the Shell cannot start.
#include "backends/linux/wayland/gnome/escritorio_gnome.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/linux/wayland/gnome/sesion_gnome.h"
#include "backends/posix/bucle_posix.h"

namespace tramola::linux_ {
namespace {

class RegistroPrueba final : public RegistroSistema {
 public:
  void escribir(std::string_view linea) override { lineas.emplace_back(linea); }
  std::vector<std::string> lineas;
};

std::string programaPropio() {
  char ruta[4096];
  const auto n = ::readlink("/proc/self/exe", ruta, sizeof ruta - 1);
  return n > 0 ? std::string(ruta, static_cast<std::size_t>(n)) : std::string();
}

// A test client: its pid, and the sizes it says it was given.
class Cliente {
 public:
  explicit Cliente(std::vector<std::string> argv) : hijo_(std::move(argv), {}, true, true) {
    // Shown and placed: its pid and its first size, in either order. A frame set before the
    // Shell placed the window would be undone by the placing.
    while (pid_ == 0 || ultimo_.empty()) {
      auto l = hijo_.primeraLinea(20);
      if (!l) break;
      if (l->starts_with("pid ")) {
        pid_ = std::stoi(l->substr(4));
      } else {
        ultimo_ = *l;
      }
    }
  }
  pid_t pid() const { return pid_; }
  void terminar() { hijo_.terminar(); }
  // Whether it said it was given `ancho`×`alto` within the deadline.
  bool esperarTamano(double ancho, double alto) {
    const std::string buscada = "tamano " + std::to_string(static_cast<int>(ancho)) + " " +
                                std::to_string(static_cast<int>(alto));
    if (ultimo_ == buscada) return true;
    while (auto l = hijo_.primeraLinea(20)) {
      ultimo_ = *l;
      if (ultimo_ == buscada) return true;
    }
    return false;
  }
  const std::string& ultimo() const { return ultimo_; }

 private:
  prueba::Hijo hijo_;
  pid_t pid_ = 0;
  std::string ultimo_;
};

std::vector<std::string> ordenGtk() {
  return {prueba::kPython, GUIONES "/cliente_gtk.py"};
}
std::vector<std::string> ordenQt() {
  return {CLIENTE_QT};
}

class EscritorioGnomeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sesion_ = new prueba::SesionGnome(EXTENSIONES, {programaPropio()}, GUIONES);
  }
  static void TearDownTestSuite() {
    delete sesion_;
    sesion_ = nullptr;
  }
  void SetUp() override {
    if (!sesion_->motivo().empty()) GTEST_SKIP() << sesion_->motivo();
    std::string error;
    auto bus = BusDbus::abrirDireccion(sesion_->direccionSesion(), error);
    ASSERT_TRUE(bus) << error;
    std::string motivo;
    gnome_ = abrirEscritorioGnome(std::move(*bus), registro_, motivo);
    ASSERT_TRUE(gnome_) << motivo;
    gnome_->conectar(bucle_);
    ASSERT_TRUE(gnome_->responde())
        << gnome_->impedimento(FacilidadWayland::frente).value_or("") << "\n"
        << (registro_.lineas.empty() ? "" : registro_.lineas.back()) << "\n"
        << sesion_->finRegistro();
  }

  // Runs the loop until `condicion` holds, asked every 20 ms: it may hold on what a call
  // answers, which wakes no pass of the loop.
  bool hasta(const std::function<bool()>& condicion, double segundos = 20) {
    return prueba::esperarQue([&] { return bucle_.ejecutarHasta(condicion, 0.02); },
                              std::chrono::seconds(static_cast<int>(segundos)));
  }
  bool alFrente(const std::string& appId, pid_t pid) {
    return hasta([&] {
      const auto& f = gnome_->frente();
      return f && f->appId == appId && f->pid == pid;
    });
  }
  std::string frenteTexto() const {
    const auto& f = gnome_->frente();
    return f ? f->appId + " pid " + std::to_string(f->pid) : "ninguno";
  }

  static prueba::SesionGnome* sesion_;
  posix::BuclePosix bucle_;
  RegistroPrueba registro_;
  std::unique_ptr<EscritorioGnome> gnome_;
};
prueba::SesionGnome* EscritorioGnomeTest::sesion_ = nullptr;

// The front window is the client's, by app id and pid, as the Shell's focus moves: to the GTK
// window, to the Qt one started after it, and back when that one closes. Each change is told
// without a request: frente() is read after the loop served the extension's signals alone.
TEST_F(EscritorioGnomeTest, ElFrenteEsElDelClienteYSigueAlFoco) {
  int cambios = 0;
  auto s = gnome_->alCambiarFrente([&] { ++cambios; });
  Cliente gtk(ordenGtk());
  ASSERT_GT(gtk.pid(), 0) << "el cliente GTK no arrancó";
  ASSERT_TRUE(alFrente("com.quorvane.PruebaGtk", gtk.pid())) << frenteTexto();
  EXPECT_GT(cambios, 0);
  {
    Cliente qt(ordenQt());
    ASSERT_GT(qt.pid(), 0) << "el cliente Qt no arrancó";
    ASSERT_TRUE(alFrente("com.quorvane.PruebaQt", qt.pid())) << frenteTexto();
    const auto v = gnome_->alFrente();
    EXPECT_TRUE(v.ventana);
    EXPECT_EQ(v.pid, qt.pid());
    EXPECT_EQ(v.numero, gnome_->frente()->numero);
    EXPECT_FALSE(v.dialogo);
    EXPECT_EQ(gnome_->titulo(v.ventana), "Prueba Qt");
  }
  EXPECT_TRUE(alFrente("com.quorvane.PruebaGtk", gtk.pid())) << frenteTexto();
  EXPECT_EQ(gnome_->ventanasVivas(), 0);
}

// An application's modal dialog is told as one, as Esc needs; its window is not.
TEST_F(EscritorioGnomeTest, UnDialogoModalSeDiceComoTal) {
  Cliente gtk({prueba::kPython, GUIONES "/cliente_gtk.py", "--dialogo"});
  ASSERT_TRUE(hasta([&] {
    const auto& f = gnome_->frente();
    return f && f->pid == gtk.pid() && f->dialogo;
  })) << frenteTexto();
  EXPECT_EQ(gnome_->frente()->appId, "com.quorvane.PruebaGtk");
  EXPECT_TRUE(gnome_->frente()->modal);
  const auto v = gnome_->alFrente();
  EXPECT_TRUE(v.dialogo);
  EXPECT_TRUE(v.modal);
  // The verbs reach it too, though it is in no taskbar.
  EXPECT_TRUE(gnome_->marco(v.ventana));
  EXPECT_TRUE(gnome_->titulo(v.ventana));
}

// Tramola's window action on each toolkit: the left half of the monitor's work area, then the
// Shell's fill, then back; full screen and back; minimised. Read back by the adapter (the frame)
// and by the client (its size).
TEST_F(EscritorioGnomeTest, MitadIzquierdaLlenarYRestaurar) {
  struct Caso {
    const char* appId;
    std::vector<std::string> orden;
  };
  for (const auto& c :
       {Caso{"com.quorvane.PruebaGtk", ordenGtk()}, Caso{"com.quorvane.PruebaQt", ordenQt()}}) {
    SCOPED_TRACE(c.appId);
    Cliente cliente(c.orden);
    ASSERT_TRUE(alFrente(c.appId, cliente.pid())) << frenteTexto();
    const auto pantalla = gnome_->pantallaPrincipal();
    ASSERT_TRUE(pantalla);
    EXPECT_EQ(pantalla->marco, (Rect{0, 0, 1280, 800}));
    // The top bar is not in the work area.
    EXPECT_LT(pantalla->visible.alto, pantalla->marco.alto);
    const Rect& area = pantalla->visible;
    const Rect izquierda{area.x, area.y, area.ancho / 2, area.alto};
    const auto v = gnome_->alFrente().ventana;

    ASSERT_TRUE(gnome_->fijarMarco(v, izquierda));
    EXPECT_TRUE(hasta([&] { return gnome_->marco(v) == izquierda; })) << gnome_->marco(v)->x;
    EXPECT_TRUE(cliente.esperarTamano(izquierda.ancho, izquierda.alto)) << cliente.ultimo();

    ASSERT_TRUE(gnome_->llenar(v));
    EXPECT_TRUE(hasta([&] { return gnome_->marco(v) == area; }));
    EXPECT_TRUE(cliente.esperarTamano(area.ancho, area.alto)) << cliente.ultimo();

    ASSERT_TRUE(gnome_->restaurar(v));
    EXPECT_TRUE(hasta([&] { return gnome_->marco(v) == izquierda; }));
    EXPECT_TRUE(cliente.esperarTamano(izquierda.ancho, izquierda.alto)) << cliente.ultimo();

    // Full screen takes the whole monitor, top bar included, and gives the frame back.
    ASSERT_TRUE(gnome_->fijarPantallaCompleta(v, true));
    EXPECT_TRUE(hasta([&] { return gnome_->marco(v) == pantalla->marco; }));
    EXPECT_TRUE(cliente.esperarTamano(pantalla->marco.ancho, pantalla->marco.alto))
        << cliente.ultimo();
    ASSERT_TRUE(gnome_->fijarPantallaCompleta(v, false));
    EXPECT_TRUE(hasta([&] { return gnome_->marco(v) == izquierda; }));

    // Minimised, it no longer has the keyboard.
    ASSERT_TRUE(gnome_->minimizar(v));
    EXPECT_TRUE(hasta([&] { return !gnome_->frente() || gnome_->frente()->pid != cliente.pid(); }))
        << frenteTexto();
  }
  // A window that is gone is no error.
  Cliente ida(ordenGtk());
  ASSERT_TRUE(alFrente("com.quorvane.PruebaGtk", ida.pid()));
  const auto v = gnome_->alFrente().ventana;
  ida.terminar();
  ASSERT_TRUE(hasta([&] { return !gnome_->frente() || gnome_->frente()->pid != ida.pid(); }));
  EXPECT_FALSE(gnome_->fijarMarco(v, {0, 0, 100, 100}));
  EXPECT_EQ(gnome_->marco(v), std::nullopt);
}

// A file Tramola puts on the clipboard is pasted by any Wayland client: wl-paste lists its types
// and reads it back; text too.
TEST_F(EscritorioGnomeTest, UnArchivoEnElPortapapelesLoLeeWlPaste) {
  if (!prueba::existe(prueba::kWlPaste)) GTEST_SKIP() << "falta wl-paste (paquete wl-clipboard)";
  gnome_->escribirUrls({{"/tmp/una carpeta/informe.pdf", false}});
  auto tipos = prueba::salidaDe({prueba::kWlPaste, "--list-types"}, true);
  ASSERT_TRUE(tipos);
  ASSERT_EQ(tipos->estado, 0) << tipos->texto;
  EXPECT_NE(tipos->texto.find("text/uri-list"), std::string::npos) << tipos->texto;
  auto lista = prueba::salidaDe({prueba::kWlPaste, "-n", "-t", "text/uri-list"});
  ASSERT_TRUE(lista);
  EXPECT_EQ(lista->texto, "file:///tmp/una%20carpeta/informe.pdf\r\n");
  if (tipos->texto.find("x-special/gnome-copied-files") != std::string::npos) {
    auto gnome = prueba::salidaDe({prueba::kWlPaste, "-n", "-t", "x-special/gnome-copied-files"});
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->texto, "copy\nfile:///tmp/una%20carpeta/informe.pdf");
  }

  ASSERT_TRUE(gnome_->escribirTexto("hola, Tramola"));
  auto texto = prueba::salidaDe({prueba::kWlPaste, "-n"});
  ASSERT_TRUE(texto);
  EXPECT_EQ(texto->texto, "hola, Tramola");
}

// The overview opens, as the Shell itself says.
TEST_F(EscritorioGnomeTest, LaVistaGeneralSeAbre) {
  ASSERT_EQ(gnome_->vistaGeneralVisible(), false);
  ASSERT_TRUE(gnome_->abrirVistaGeneral());
  EXPECT_TRUE(hasta([&] { return gnome_->vistaGeneralVisible() == true; }));
  ASSERT_TRUE(sesion_->esc());
  EXPECT_TRUE(hasta([&] { return gnome_->vistaGeneralVisible() == false; }));
}

// Only the programs of the extension's list may call it, as the same user: gdbus, though of the
// same user and session, is refused every method.
TEST_F(EscritorioGnomeTest, UnProgramaQueNoEsTramolaEsRechazado) {
  for (const char* metodo : {"Frente", "Ventanas", "MostrarVistaGeneral"}) {
    auto s = prueba::salidaDe(
        {prueba::kGdbus, "call", "--session", "--dest", kNombreExtension, "--object-path",
         kRutaExtension, "--method", std::string(kInterfazExtension) + "." + metodo},
        true);
    ASSERT_TRUE(s);
    EXPECT_NE(s->estado, 0) << metodo << ": " << s->texto;
    EXPECT_NE(s->texto.find("AccessDenied"), std::string::npos) << s->texto;
  }
  EXPECT_EQ(gnome_->vistaGeneralVisible(), false);
}

// Disabled by hand, the extension says so in the settings window's line, with the command that
// enables it (and, with every extension off, the one that turns them on); enabled again, the
// adapter joins it without being made anew.
TEST_F(EscritorioGnomeTest, DesactivadaLoDiceYAlActivarlaVuelve) {
  if (!prueba::existe(prueba::kGnomeExtensions)) GTEST_SKIP() << "falta gnome-extensions";
  Cliente gtk(ordenGtk());
  ASSERT_TRUE(alFrente("com.quorvane.PruebaGtk", gtk.pid())) << frenteTexto();
  EXPECT_EQ(gnome_->impedimento(FacilidadWayland::ventanas), std::nullopt);

  auto apagar = prueba::salidaDe({prueba::kGnomeExtensions, "disable", sesion_->uuid()}, true);
  ASSERT_TRUE(apagar && apagar->estado == 0) << (apagar ? apagar->texto : "");
  ASSERT_TRUE(hasta([&] { return !gnome_->responde(); }));
  EXPECT_EQ(gnome_->frente(), std::nullopt);
  EXPECT_TRUE(hasta([&] {
    return gnome_->impedimento(FacilidadWayland::frente) ==
           "La extensión de Tramola para GNOME Shell está desactivada: activala con "
           "gnome-extensions enable " +
               sesion_->uuid();
  })) << gnome_->impedimento(FacilidadWayland::frente).value_or("ninguno");
  EXPECT_FALSE(gnome_->abrirVistaGeneral());

  // Every extension turned off: enabling this one would not help, and the line says what does.
  auto todas = prueba::salidaDe(
      {prueba::kGsettings, "set", "org.gnome.shell", "disable-user-extensions", "true"}, true);
  ASSERT_TRUE(todas && todas->estado == 0) << (todas ? todas->texto : "");
  EXPECT_TRUE(hasta([&] {
    return gnome_->impedimento(FacilidadWayland::frente) ==
           "Las extensiones de GNOME Shell están apagadas: prendelas con gsettings set "
           "org.gnome.shell disable-user-extensions false";
  })) << gnome_->impedimento(FacilidadWayland::frente).value_or("ninguno");
  todas = prueba::salidaDe(
      {prueba::kGsettings, "set", "org.gnome.shell", "disable-user-extensions", "false"}, true);
  ASSERT_TRUE(todas && todas->estado == 0) << (todas ? todas->texto : "");

  auto prender = prueba::salidaDe({prueba::kGnomeExtensions, "enable", sesion_->uuid()}, true);
  ASSERT_TRUE(prender && prender->estado == 0) << (prender ? prender->texto : "");
  EXPECT_TRUE(alFrente("com.quorvane.PruebaGtk", gtk.pid())) << frenteTexto();
  EXPECT_EQ(gnome_->impedimento(FacilidadWayland::portapapeles), std::nullopt);
}

// The form of the extension each Shell loads, and the lines for an extension that is not there.
TEST(ExtensionGnome, FormaYLineas) {
  for (const auto& [version, uuid] :
       std::vector<std::pair<const char*, const char*>>{{"43.9", kUuidGnome43},
                                                        {"44.10", kUuidGnome43},
                                                        {"45.0", kUuidGnome45},
                                                        {"49.1", kUuidGnome45},
                                                        {"", kUuidGnome43}}) {
    EXPECT_STREQ(uuidParaGnome(version), uuid) << version;
  }
  EXPECT_EQ(estadoDeNumero(std::nullopt), EstadoExtension::noInstalada);
  EXPECT_EQ(estadoDeNumero(1), EstadoExtension::activa);
  EXPECT_EQ(estadoDeNumero(6), EstadoExtension::desactivada);
  EXPECT_EQ(estadoDeNumero(4), EstadoExtension::desactualizada);
  EXPECT_EQ(lineaImpedimentoGnome(EstadoExtension::activa, true, kUuidGnome45, ""), std::nullopt);
  EXPECT_EQ(lineaImpedimentoGnome(EstadoExtension::noInstalada, false, kUuidGnome45, ""),
            "Falta la extensión de Tramola para GNOME Shell (tramola@quorvane.com): reinstalá el "
            "paquete de Tramola y volvé a entrar a la sesión");
  // Refused: running, but of no use.
  EXPECT_NE(lineaImpedimentoGnome(EstadoExtension::activa, true, kUuidGnome45, "AccessDenied"),
            std::nullopt);
}

// A session bus without GNOME Shell is no GNOME desktop, and says why.
TEST(ExtensionGnome, SinGnomeShellNoHayEscritorio) {
  prueba::BusPrivado privado;
  if (privado.direccion().empty()) GTEST_SKIP() << "dbus-daemon no arrancó";
  std::string error, motivo;
  auto bus = BusDbus::abrirDireccion(privado.direccion(), error);
  ASSERT_TRUE(bus) << error;
  RegistroPrueba registro;
  EXPECT_EQ(crearEscritorioGnome(std::move(*bus), registro, motivo), nullptr);
  EXPECT_TRUE(motivo.starts_with("GNOME Shell no responde en el bus de sesión")) << motivo;
}

}  // namespace
}  // namespace tramola::linux_
