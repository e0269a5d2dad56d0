// The desktop application in a Wayland session: a headless Weston of its own, Qt's Wayland
// platform, no X display. Skipped where Weston or Qt's Wayland platform is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "app/vistas/vista_ajustes.h"
#include "backends/linux/servicio/servicio_falso.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "main/aplicacion_linux.h"
#include "main/weston_prueba.h"
#include "ui/qt/aviso_qt.h"
#include "ui/qt/bandeja_qt.h"
#include "ui/qt/ventana_ajustes.h"

extern char** environ;

namespace tramola {
namespace {

using posix::prueba::CarpetaTemporal;
using posix::prueba::VariableEntorno;
namespace prueba = linux_::prueba;

using prueba::esperarQue;
using prueba::kWeston;
using prueba::Weston;

// The desktop entries of this process's tests: GIO reads the XDG folders once per process.
const std::string& datosEscritorio() {
  static CarpetaTemporal carpeta;
  static const bool hecho = [] {
    const std::string apps = carpeta.ruta() + "/applications";
    ::mkdir(apps.c_str(), 0700);
    posix::prueba::escribirArchivo(apps + "/tramola-editor-prueba.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Editor de prueba\n"
                                   "Exec=/bin/true\n");
    return true;
  }();
  (void)hecho;
  return carpeta.ruta();
}

class WaylandTest : public ::testing::Test {
 protected:
  std::optional<VariableEntorno> datos{std::in_place, "XDG_DATA_HOME", datosEscritorio()};
  void SetUp() override {
    if (!prueba::existe(kWeston)) GTEST_SKIP() << "falta Weston (paquete weston)";
    if (!plataformaWaylandInstalada())
      GTEST_SKIP() << "falta la plataforma Wayland de Qt (paquete qt6-wayland)";
    weston = std::make_unique<Weston>();
    ASSERT_TRUE(weston->listo()) << "Weston no arrancó";
  }
  std::unique_ptr<Weston> weston;
};

// Tramola as a person starts it on a Wayland desktop, its standard error kept in a file.
TEST_F(WaylandTest, ArrancaSinX11ConLaVentanaDeAjustesYTerminaEnOrdenConSigterm) {
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string config = weston->carpeta() + "/config", registro = weston->carpeta() + "/log";
  ::mkdir(config.c_str(), 0700);
  {
    // Without the engine, which would stop at another copy running on this machine.
    VariableEntorno xdg("XDG_CONFIG_HOME", config);
    posix::NotificacionesPosix notificaciones;
    posix::prueba::RegistroMemoria lineas;
    posix::AlmacenArchivo(notificaciones, lineas).escribir(ajuste::TRSinMotor.clave, Valor(true));
  }
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=")) variables.push_back(v);
  }
  variables.insert(variables.end(),
                   {"WAYLAND_DISPLAY=" + weston->socket(), "XDG_RUNTIME_DIR=" + weston->runtime(),
                    "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=wayland"});
  std::vector<char*> env;
  for (auto& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, registro.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char programa[] = TRAMOLA_BIN;
  char orden[] = "ajustes";
  char* argv[] = {programa, orden, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, programa, &acciones, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&acciones);
  auto escrito = [&] { return posix::prueba::leerArchivo(registro).value_or(""); };

  const bool corre = esperarQue(
      [&] { return escrito().find("corriendo en este escritorio") != std::string::npos; });
  ::kill(pid, SIGTERM);
  int estado = -1;
  const bool termino = esperarQue([&] { return ::waitpid(pid, &estado, WNOHANG) == pid; });
  if (!termino) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &estado, 0);
  }
  const std::string log = escrito();
  ASSERT_TRUE(corre) << log;
  ASSERT_TRUE(termino) << "SIGTERM no la terminó: " << log;
  ASSERT_TRUE(WIFEXITED(estado)) << "terminó por la señal " << WTERMSIG(estado) << ": " << log;
  EXPECT_EQ(WEXITSTATUS(estado), 0) << log;
  EXPECT_NE(log.find("Tramola: terminó"), std::string::npos) << log;
  EXPECT_NE(log.find("Tramola: ventana \"Tramola\""), std::string::npos)
      << "no abrió la ventana de ajustes: " << log;
  // Said once each: the keyboard features, and where clicks and keys go out.
  auto veces = [&](const std::string& s) {
    int n = 0;
    for (auto p = log.find(s); p != std::string::npos; p = log.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(veces(kLineaTecladoSinX11), 1) << log;
  EXPECT_EQ(veces("Tramola: los gestos no pueden hacer clicks") +
                veces("Tramola: los clicks y las teclas que envía salen por su dispositivo"),
            1)
      << log;
  EXPECT_EQ(log.find("XTest"), std::string::npos) << log;
  // Keys are named as Linux names them, as in the windows.
  for (const char* simbolo : {"⌘", "⌃", "⌥", "⇧"}) {
    EXPECT_EQ(log.find(simbolo), std::string::npos) << simbolo << " en: " << log;
  }
}

// With the input service answering, a Wayland session takes the keyboard and sends its clicks and
// keys through it, and makes no virtual device of its own; without it, the keyboard's taps wait
// for the service (none yet) and the rows say what mends it.
TEST_F(WaylandTest, ElTecladoVaPorElServicioCuandoContesta) {
  if (IsSkipped() || HasFatalFailure()) return;
  CarpetaTemporal config;
  VariableEntorno xdg("XDG_CONFIG_HOME", config.ruta()),
      runtime("XDG_RUNTIME_DIR", weston->runtime()), wayland("WAYLAND_DISPLAY", weston->socket()),
      sinX("DISPLAY", std::nullopt);
  prueba::ServicioFalso servicio;
  ASSERT_TRUE(servicio.escuchar());
  VariableEntorno socket("TRAMOLA_SOCKET_ENTRADA", servicio.ruta());
  std::thread saludo([&] {
    if (servicio.aceptar() && servicio.recibir()) servicio.enviar(protocolo_entrada::hola());
  });
  auto p = linux_::PlataformaLinux::crearSinX11(clavesOrden());
  saludo.join();
  ASSERT_TRUE(p->tecladoPorServicio());
  EXPECT_EQ(p->dispositivo, nullptr);
  Plataforma plataforma = p->plataforma();
  EXPECT_EQ(&plataforma.eventos, p->teclado->eventos.get());
  EXPECT_EQ(&plataforma.demoraBloqMayus, p->teclado->bloqMayus.get());
  auto tap =
      plataforma.eventos.crearTap(UbicacionTap::sesion, OpcionTap::puedeTragar, 0,
                                  [](std::uint32_t, const Evento&) { return Veredicto::pasar; });
  EXPECT_TRUE(tap);
  EXPECT_TRUE(tecladoLinux(*p).servicio);
  // Weston has no desktop adapter: the rules that read the front application say so.
  EXPECT_TRUE(p->impedimentoWayland(linux_::FacilidadWayland::frente).has_value());

  servicio.dejarDeEscuchar();
  auto sin = linux_::PlataformaLinux::crearSinX11(clavesOrden());
  EXPECT_FALSE(sin->tecladoPorServicio());
  Plataforma otra = sin->plataforma();
  EXPECT_EQ(&otra.eventos, sin->teclado->eventos.get());
  EXPECT_FALSE(
      otra.eventos.crearTap(UbicacionTap::sesion, OpcionTap::puedeTragar, 0,
                            [](std::uint32_t, const Evento&) { return Veredicto::pasar; }));
  const TecladoLinux t = tecladoLinux(*sin);
  EXPECT_FALSE(t.servicio);
  EXPECT_NE(t.faltaServicio.find("tramola-entrada"), std::string::npos) << t.faltaServicio;
}

// The application in the test's own process, on the test's Weston: its environment, platform,
// Qt and subsystems, with its settings in a folder of its own.
struct AplicacionEnWeston {
  explicit AplicacionEnWeston(const Weston& w)
      : xdg("XDG_CONFIG_HOME", config.ruta()),
        runtime("XDG_RUNTIME_DIR", w.runtime()),
        wayland("WAYLAND_DISPLAY", w.socket()),
        sinX("DISPLAY", std::nullopt),
        qpa("QT_QPA_PLATFORM", "wayland"),
        p(linux_::PlataformaLinux::crearSinX11(clavesOrden())),
        qapp(argc, argv),
        toolkit(p->posix.catalogoApps),
        app(plataformaEscritorio(*p, toolkit)) {}

  CarpetaTemporal config;
  VariableEntorno xdg, runtime, wayland, sinX, qpa;
  std::unique_ptr<linux_::PlataformaLinux> p;
  int argc = 1;
  char nombre[7] = "prueba";
  char* argv[2] = {nombre, nullptr};
  QApplication qapp;
  qt::FacilidadesQt toolkit;
  Aplicacion app;
};

// The settings window of the application on the Wayland session shows, on the keyboard tab, the
// line of each feature that acts only through the input service, which this test does not start.
TEST_F(WaylandTest, LaVentanaDeAjustesMuestraLasLineasDeSoloX11) {
  if (IsSkipped() || HasFatalFailure()) return;
  AplicacionEnWeston a(*weston);
  ASSERT_FALSE(a.p->conexion);
  ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  Aplicacion& app = a.app;
  app.ajustes().asignarTeclaF(3, "tramola-editor-prueba");
  const FacilidadesVistas f = facilidadesEscritorio(app, TipoSesion::wayland);
  std::unique_ptr<QWidget> ventana(qt::crearVentana(TipoVentana::ajustes, f));
  ventana->show();
  auto* pestanas = ventana->findChild<QTabWidget*>();
  ASSERT_NE(pestanas, nullptr);
  pestanas->setCurrentIndex(1);  // "Teclado"
  ASSERT_TRUE(esperarQue([&] {
    QApplication::processEvents();
    return ventana->windowHandle() && ventana->windowHandle()->isExposed();
  })) << "la ventana no apareció";

  const char* funciones[] = {
      "teclasF",        "f5RecargaNavegador", "atajosArchivos",      "atajosVentanas",
      "command2Arroba", "escCierraCarteles",  "copiarUltimaDescarga"};
  for (const char* clave : funciones) {
    SCOPED_TRACE(clave);
    auto* l = ventana->findChild<QLabel*>(QString(clave) + "/porque");
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->isVisible());
    EXPECT_TRUE(l->text().contains("tramola-entrada")) << l->text().toStdString();
  }
  // The F key's application by the name its desktop entry gives, not by its id.
  auto* app3 = ventana->findChild<QLabel*>("f3/app");
  ASSERT_NE(app3, nullptr);
  EXPECT_EQ(app3->text().toStdString(), "Editor de prueba");
}

// On Wayland the bubble is the desktop's notification, not a Qt window that could not place
// itself; without a desktop adapter for Weston, the clipboard stays Qt's.
TEST_F(WaylandTest, ElGloboEsUnaNotificacionDelEscritorio) {
  if (IsSkipped() || HasFatalFailure()) return;
  AplicacionEnWeston a(*weston);
  qt::AvisosQt avisos;
  Plataforma pl = reemplazar(plataformaEscritorio(*a.p, a.toolkit), reemplazosAvisos(*a.p, avisos));
  EXPECT_NE(dynamic_cast<linux_::PanelesAvisoNotificacion*>(&pl.panelesAviso), nullptr);
  EXPECT_EQ(&pl.portapapeles, static_cast<Portapapeles*>(&avisos.portapapeles));
  EXPECT_EQ(&pl.medidorTexto, static_cast<MedidorTexto*>(&avisos.medidor));
  EXPECT_FALSE(a.p->escritorioWayland);
  EXPECT_NE(a.p->impedimentoWayland(linux_::FacilidadWayland::frente), std::nullopt);
}

// Weston shows no tray icon: the settings window offers Salir, which ends the application as the
// tray's row does.
TEST_F(WaylandTest, SinBandejaLaVentanaDeAjustesOfreceSalir) {
  if (IsSkipped() || HasFatalFailure()) return;
  AplicacionEnWeston a(*weston);
  Aplicacion& app = a.app;
  // Without the engine, which would stop at another copy running on this machine.
  app.plataforma().preferencias.escribir(ajuste::TRSinMotor.clave, Valor(true));
  std::optional<FacilidadesVistas> f;
  std::ostringstream errores;
  qt::InterfazQt ui(
      [&](TipoVentana tipo) {
        if (!f) f.emplace(facilidadesEscritorio(app, TipoSesion::wayland));
        return qt::crearVentana(tipo, *f);
      },
      errores);
  bool terminada = false;
  ui.alTerminar([&] { terminada = true; });
  ASSERT_TRUE(app.arrancarApp(ui));
  EXPECT_FALSE(ui.hayBandeja()) << "Weston no debería tener bandeja";
  app.delegado()->mostrarVentanaAjustes();
  QWidget* ventana = ui.ventana(TipoVentana::ajustes);
  ASSERT_NE(ventana, nullptr);
  ventana->findChild<QTabWidget*>()->setCurrentIndex(2);  // "General"
  QPushButton* salir = nullptr;
  ASSERT_TRUE(esperarQue([&] {
    QApplication::processEvents();
    for (auto* b : ventana->findChildren<QPushButton*>()) {
      if (b->text() == "Salir" && b->isVisible()) salir = b;
    }
    return salir && ventana->windowHandle() && ventana->windowHandle()->isExposed();
  })) << "la pestaña General no ofrece Salir";
  salir->click();
  EXPECT_TRUE(terminada);
  app.delegado()->alTerminar();
}

}  // namespace
}  // namespace tramola
