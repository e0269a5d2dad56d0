#include "main/aplicacion_linux.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
// After Qt and gtest: Xlib's macros clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "backends/linux/evdev/permiso_linux.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/linux/x11/conexion_x11.h"
#include "backends/posix/utiles_posix.h"
#include "engine/acciones_teclas.h"
#include "main/textos_linux.h"
#include "main/tramola_prueba.h"
#include "ui/qt/ventana_ajustes.h"

extern char** environ;

namespace tramola {
namespace {

using posix::prueba::CarpetaTemporal;
using posix::prueba::VariableEntorno;
namespace prueba = linux_::prueba;
using prueba::Tramola;

// Generous: reached only when something is broken.
constexpr auto kPlazo = std::chrono::seconds(20);

// The desktop application's platform in this process, on an X server of its own, with its
// settings in a folder of its own. A test sets what else it needs of the environment first.
class PlataformaEscritorioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
    x.emplace();
    ASSERT_FALSE(x->nombre().empty()) << "Xvfb no arrancó";
    xdg.emplace("XDG_CONFIG_HOME", tmp.ruta());
    pantalla.emplace("DISPLAY", x->nombre());
  }
  bool preparada() const { return !IsSkipped() && !HasFatalFailure(); }
  std::unique_ptr<linux_::PlataformaLinux> crear() {
    std::string motivo;
    auto p = linux_::PlataformaLinux::crear(std::nullopt, motivo, clavesOrden());
    EXPECT_TRUE(p) << motivo;
    return p;
  }

  std::optional<prueba::ServidorX> x;
  CarpetaTemporal tmp;
  std::optional<VariableEntorno> xdg, pantalla;
  int argc = 1;
  char nombre[7] = "prueba";
  char* argv[2] = {nombre, nullptr};
};

// The folder chooser of the settings model on the desktop application's own bundle: the model
// asks the platform's panel, which must be Qt's, and the chosen folder lands in the settings file.
TEST_F(PlataformaEscritorioTest, LaCarpetaElegidaEnElPanelDeQtQuedaGuardada) {
  if (!preparada()) return;
  auto p = crear();
  ASSERT_TRUE(p);

  // Qt's own dialog, whatever desktop the tests run on, so that the test can answer it.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication qapp(argc, argv);
  qt::FacilidadesQt toolkit(p->posix.catalogoApps);
  Aplicacion app(plataformaEscritorio(*p, toolkit));

  const std::string elegida = tmp.ruta() + "/Bajadas del navegador";
  ASSERT_EQ(::mkdir(elegida.c_str(), 0700), 0);
  // Answers the chooser as a person would: the folder's path typed, then the button.
  QString titulo;
  QTimer contestar;
  QObject::connect(&contestar, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    contestar.stop();
    titulo = d->windowTitle();
    d->selectFile(QString::fromStdString(elegida));
    static_cast<QDialog*>(d)->accept();  // the dialog's own check of what was typed runs
  });
  contestar.start(10);
  QTimer::singleShot(std::chrono::milliseconds(kPlazo), [&] {
    if (auto* d = QApplication::activeModalWidget()) d->close();
  });
  app.ajustes().elegirCarpetaDescarga();

  EXPECT_EQ(titulo.toStdString(), "¿De qué carpeta copia ⌃⌥D el último archivo?");
  EXPECT_EQ(app.ajustes().carpetaUltimaDescarga.valor(), elegida);
  // In the file itself, as a new copy of the program reads it.
  posix::NotificacionesPosix notificaciones;
  posix::prueba::RegistroMemoria registro;
  posix::AlmacenArchivo guardado(notificaciones, registro);
  auto v = guardado.objeto(ajuste::carpetaUltimaDescarga.clave);
  ASSERT_TRUE(v && v->como<std::string>());
  EXPECT_EQ(*v->como<std::string>(), elegida);
}

// Whether another client holds the combination on the root window: a grab of it by this
// connection is refused.
bool combinacionTomada(Display* d, KeySym tecla, unsigned mods) {
  const KeyCode k = XKeysymToKeycode(d, tecla);
  linux_::TrampaErroresX trampa(d);
  XGrabKey(d, k, mods, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  if (trampa.terminar()) return true;
  XUngrabKey(d, k, mods, DefaultRootWindow(d));
  XSync(d, False);
  return false;
}

// While the shortcut editor records, the keys Tramola takes for itself reach it: Ctrl+Alt+D is
// recorded, not run, though the engine grabs it the rest of the time.
TEST_F(PlataformaEscritorioTest, ElEditorGrabaUnaCombinacionQueTramolaToma) {
  if (!preparada()) return;
  auto p = crear();
  ASSERT_TRUE(p);
  QApplication qapp(argc, argv);
  qt::FacilidadesQt toolkit(p->posix.catalogoApps);
  Aplicacion app(plataformaEscritorio(*p, toolkit));
  app.textos = textosLinux("");
  registrarValoresPorOmision(app.plataforma().preferencias);
  QSocketNotifier listo(p->posix.bucle.descriptor(), QSocketNotifier::Read);
  QObject::connect(&listo, &QSocketNotifier::activated, [&] { p->posix.bucle.atender(); });
  p->conectarAlBucle();
  auto esperarQt = [](const std::function<bool()>& condicion) {
    return prueba::esperarQue(
        [&] {
          QApplication::processEvents(QEventLoop::AllEvents, 10);
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return condicion();
        },
        kPlazo);
  };
  Display* tramola = p->conexion->pantalla();
  app.motor.arrancarMotor();
  ASSERT_TRUE(esperarQt([&] { return combinacionTomada(tramola, XK_d, ControlMask | Mod1Mask); }))
      << "Tramola no tomó Ctrl+Alt+D";

  auto f = facilidadesEscritorio(app, TipoSesion::x11);
  std::unique_ptr<QWidget> w(qt::crearVentana(TipoVentana::ajustes, f));
  w->show();
  w->findChild<QTabWidget*>()->setCurrentIndex(1);
  auto boton = [](QWidget* donde, const QString& texto) -> QPushButton* {
    for (auto* b : donde->findChildren<QPushButton*>()) {
      if (b->text() == texto && b->isVisible()) return b;
    }
    return nullptr;
  };
  ASSERT_TRUE(esperarQt([&] { return boton(w.get(), "Agregar atajo…"); }));
  boton(w.get(), "Agregar atajo…")->click();
  QDialog* hoja = nullptr;
  ASSERT_TRUE(esperarQt([&] {
    hoja = w->findChild<QDialog*>();
    return hoja && hoja->isVisible() && boton(hoja, "Grabar");
  }));
  boton(hoja, "Grabar")->click();
  // The keyboard's focus on the sheet, as a window manager gives it to the window in front.
  XSetInputFocus(tramola, static_cast<Window>(hoja->winId()), RevertToParent, CurrentTime);
  XSync(tramola, False);
  EXPECT_TRUE(esperarQt([&] { return !combinacionTomada(tramola, XK_d, ControlMask | Mod1Mask); }))
      << "Tramola sigue tomando Ctrl+Alt+D mientras se graba";

  Display* teclado = XOpenDisplay(x->nombre().c_str());
  ASSERT_NE(teclado, nullptr);
  for (KeySym k : {XK_Control_L, XK_Alt_L, XK_d}) {
    XTestFakeKeyEvent(teclado, XKeysymToKeycode(teclado, k), True, CurrentTime);
  }
  for (KeySym k : {XK_d, XK_Alt_L, XK_Control_L}) {
    XTestFakeKeyEvent(teclado, XKeysymToKeycode(teclado, k), False, CurrentTime);
  }
  XSync(teclado, False);
  auto etiqueta = [&](const QString& texto) {
    for (auto* l : hoja->findChildren<QLabel*>()) {
      if (l->text() == texto && l->isVisible()) return true;
    }
    return false;
  };
  EXPECT_TRUE(esperarQt([&] { return etiqueta("Ctrl+Alt+D"); }))
      << "la combinación no llegó al editor";
  // Recorded: Tramola takes it again.
  EXPECT_TRUE(esperarQt([&] { return combinacionTomada(tramola, XK_d, ControlMask | Mod1Mask); }));
  XCloseDisplay(teclado);
  hoja->reject();
  w.reset();
  app.motor.detenerMotor();
}

// Standard error in a file while the object lives: what the application's log writes.
class ErroresEnArchivo {
 public:
  explicit ErroresEnArchivo(const std::string& ruta) : ruta_(ruta), antes_(::dup(STDERR_FILENO)) {
    int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~ErroresEnArchivo() {
    ::dup2(antes_, STDERR_FILENO);
    ::close(antes_);
  }
  ErroresEnArchivo(const ErroresEnArchivo&) = delete;
  ErroresEnArchivo& operator=(const ErroresEnArchivo&) = delete;
  std::string leido() const { return posix::prueba::leerArchivo(ruta_).value_or(""); }

 private:
  std::string ruta_;
  int antes_;
};

// The lone Super's launcher on KDE Plasma, whose own lone Super opens its launcher and no
// overview: left to Plasma, said once, until a command is set by hand, which then runs.
TEST_F(PlataformaEscritorioTest, EnKdeLaVistaDeLaTeclaSuperEsLaOrdenPuestaAMano) {
  if (!preparada()) return;
  VariableEntorno escritorio("XDG_CURRENT_DESKTOP", "KDE");
  VariableEntorno sinBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.ruta() + "/sin-bus");
  ErroresEnArchivo errores(tmp.ruta() + "/errores");
  auto p = crear();
  ASSERT_TRUE(p);
  Plataforma plataforma = p->plataforma();
  AccionesTeclas acciones(plataforma.eventos, plataforma.espacio, plataforma.registro,
                          plataforma.intenciones);

  acciones.mostrarDock();
  acciones.mostrarDock();
  const std::string linea = "Tramola: en KDE la tecla Super sola abre el lanzador";
  auto veces = [&] {
    const auto log = errores.leido();
    int n = 0;
    for (auto i = log.find(linea); i != std::string::npos; i = log.find(linea, i + 1)) ++n;
    return n;
  };
  EXPECT_EQ(veces(), 1) << errores.leido();

  const std::string marca = tmp.ruta() + "/abierta";
  plataforma.preferencias.escribir(ajuste::TRVistaGeneral.clave,
                                   Valor("/usr/bin/touch '" + marca + "'"));
  acciones.mostrarDock();
  EXPECT_TRUE(prueba::esperarQue([&] { return ::access(marca.c_str(), F_OK) == 0; }, kPlazo))
      << "la orden puesta a mano no corrió: " << errores.leido();
  EXPECT_EQ(veces(), 1);
}

template <class F>
bool esperar(F condicion) {
  return prueba::esperarQue(condicion, kPlazo);
}

// The titles of the windows of process `pid` on the screen (top-level ones: there is no window
// manager to reparent them).
std::vector<std::string> ventanasDe(Display* dpy, pid_t pid) {
  Atom pidVentana = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom nombre = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Window raiz, padre;
  Window* hijas = nullptr;
  unsigned int n = 0;
  std::vector<std::string> titulos;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &raiz, &padre, &hijas, &n)) return titulos;
  for (unsigned int i = 0; i < n; ++i) {
    Atom tipo;
    int formato;
    unsigned long cuantos, resto;
    unsigned char* datos = nullptr;
    if (XGetWindowProperty(dpy, hijas[i], pidVentana, 0, 1, False, XA_CARDINAL, &tipo, &formato,
                           &cuantos, &resto, &datos) == Success &&
        datos && cuantos == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(datos)) == pid) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, hijas[i], &a) && a.map_state == IsViewable) {
        unsigned char* texto = nullptr;
        std::string titulo;
        if (XGetWindowProperty(dpy, hijas[i], nombre, 0, 256, False, utf8, &tipo, &formato,
                               &cuantos, &resto, &texto) == Success &&
            texto) {
          titulo.assign(reinterpret_cast<char*>(texto), cuantos);
        }
        if (texto) XFree(texto);
        titulos.push_back(titulo);
      }
    }
    if (datos) XFree(datos);
  }
  if (hijas) XFree(hijas);
  return titulos;
}

bool hayVentanaDe(Display* dpy, pid_t pid) {
  return !ventanasDe(dpy, pid).empty();
}

// A connection of the test's own, closed when it goes: after whatever was made on it.
struct PantallaPrueba {
  explicit PantallaPrueba(const std::string& nombre) : dpy(XOpenDisplay(nombre.c_str())) {}
  ~PantallaPrueba() {
    if (dpy) XCloseDisplay(dpy);
  }
  PantallaPrueba(const PantallaPrueba&) = delete;
  PantallaPrueba& operator=(const PantallaPrueba&) = delete;
  Display* dpy;
};

// The system tray of a panel, on a display without one: it owns the tray's selection and tells
// the clients so; an icon that docks asks it for a place.
class BandejaDelPanel {
 public:
  explicit BandejaDelPanel(Display* d) : d_(d) {
    ventana_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom seleccion = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    opcode_ = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(d, seleccion, ventana_, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = DefaultRootWindow(d);
    e.xclient.message_type = XInternAtom(d, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(seleccion);
    e.xclient.data.l[2] = static_cast<long>(ventana_);
    XSendEvent(d, DefaultRootWindow(d), False, StructureNotifyMask, &e);
    XFlush(d);
  }
  ~BandejaDelPanel() { XDestroyWindow(d_, ventana_); }
  // Whether an icon asked to dock (SYSTEM_TRAY_REQUEST_DOCK) since the last call.
  bool pidieronLugar() {
    bool pidieron = false;
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      pidieron = pidieron || (e.type == ClientMessage && e.xclient.message_type == opcode_ &&
                              e.xclient.data.l[1] == 0);
    }
    return pidieron;
  }

 private:
  Display* d_;
  Window ventana_;
  Atom opcode_;
};

// Plain `tramola` on a desktop where the touchpads cannot be read is the application all the
// same: the tray icon, the permission window that says what is missing, and it keeps running.
TEST(CorrerAplicacionTest, SinPoderLeerLosTouchpadsTramolaEsLaAplicacionYMuestraElPermiso) {
  if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
  // As root every touchpad could be read: the application runs as an ordinary user instead, one
  // of its own, so that no other copy of Tramola running on this machine is in its way.
  std::optional<prueba::Usuario> como;
  if (::geteuid() == 0) {
    como = prueba::usuarioPropio();
  } else if (linux_::procesoEnGrupo("input")) {
    GTEST_SKIP() << "quien corre las pruebas está en el grupo input: el permiso ya está";
  }
  prueba::ServidorX x;
  ASSERT_FALSE(x.nombre().empty()) << "Xvfb no arrancó";
  PantallaPrueba pantalla(x.nombre());
  Display* dpy = pantalla.dpy;
  ASSERT_NE(dpy, nullptr);
  BandejaDelPanel bandeja(dpy);
  CarpetaTemporal tmp;
  ASSERT_EQ(::chmod(tmp.ruta().c_str(), 0755), 0);
  std::string casa = tmp.ruta() + "/casa";
  ASSERT_EQ(::mkdir(casa.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((casa + "/run").c_str(), 0700), 0);
  if (como) {
    ASSERT_EQ(::chown(casa.c_str(), como->uid, como->gid), 0);
    ASSERT_EQ(::chown((casa + "/run").c_str(), como->uid, como->gid), 0);
  }
  std::string registro = tmp.ruta() + "/tramola.log";
  auto leido = [&] { return posix::prueba::leerArchivo(registro).value_or(""); };
  // No session bus: the icon docks in the tray of the display, not through a bus.
  Tramola tramola({"DISPLAY=" + x.nombre(), "WAYLAND_DISPLAY=", "HOME=" + casa,
                   "XDG_CONFIG_HOME=" + casa, "XDG_RUNTIME_DIR=" + casa + "/run",
                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + casa + "/sin-bus"},
                  registro, std::vector<std::string>{}, como);
  ASSERT_GT(tramola.pid(), 0);

  bool icono = false;
  ASSERT_TRUE(esperar([&] {
    icono = icono || bandeja.pidieronLugar();
    auto v = ventanasDe(dpy, tramola.pid());
    return icono && std::find(v.begin(), v.end(), "Permiso para leer el touchpad") != v.end();
  })) << "ícono en la bandeja: "
      << icono << "\n"
      << leido();
  EXPECT_NE(leido().find("Tramola: arrancó (permiso: no)"), std::string::npos) << leido();
  EXPECT_EQ(leido().find("escritorio simulado"), std::string::npos) << leido();

  // Past a poll of the permission it is still there, and it stops in order when asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  int estado = 0;
  ASSERT_EQ(::waitpid(tramola.pid(), &estado, WNOHANG), 0) << "terminó sola:\n" << leido();
  ASSERT_EQ(::kill(tramola.pid(), SIGTERM), 0);
  auto fin = tramola.esperarFin();
  ASSERT_TRUE(fin);
  EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << leido();
}

// Two copies of `tramola` on one display with a tray: the first runs without the engine, which
// skips the check for other copies, so that it starts whatever else runs on this machine; the
// second is the one a test watches. Each has its own settings; their runtime folder (where the
// first listens for `tramola ajustes`) is shared or each's own.
class DosCopiasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
    x.emplace();
    ASSERT_FALSE(x->nombre().empty()) << "Xvfb no arrancó";
    pantalla.emplace(x->nombre());
    dpy = pantalla->dpy;
    ASSERT_NE(dpy, nullptr);
    bandeja.emplace(dpy);
  }
  bool preparada() const { return !IsSkipped() && !HasFatalFailure(); }

  std::vector<std::string> entorno(const std::string& quien, bool runCompartido) {
    const std::string carpeta = tmp.ruta() + "/" + quien;
    const std::string run = runCompartido ? tmp.ruta() + "/run" : carpeta + "/run";
    ::mkdir(carpeta.c_str(), 0700);
    ::mkdir(run.c_str(), 0700);
    return {"DISPLAY=" + x->nombre(), "XDG_CONFIG_HOME=" + carpeta, "XDG_RUNTIME_DIR=" + run,
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + carpeta + "/sin-bus"};
  }
  std::string registro(const std::string& quien) const { return tmp.ruta() + "/" + quien + ".log"; }
  std::string leido(const std::string& quien) const {
    return posix::prueba::leerArchivo(registro(quien)).value_or("");
  }
  bool escribio(const std::string& quien, const std::string& linea) const {
    return leido(quien).find(linea) != std::string::npos;
  }
  // The first copy, running with its icon docked; no window of its own at start.
  std::unique_ptr<Tramola> arrancarPrimera(bool runCompartido) {
    auto e = entorno("primera", runCompartido);
    {
      VariableEntorno xdg("XDG_CONFIG_HOME", tmp.ruta() + "/primera");
      posix::NotificacionesPosix notificaciones;
      posix::prueba::RegistroMemoria lineas;
      posix::AlmacenArchivo almacen(notificaciones, lineas);
      almacen.escribir(ajuste::TRSinMotor.clave, Valor(true));
      almacen.escribir(ajuste::yaAbrioAjustes.clave, Valor(true));
    }
    auto t = std::make_unique<Tramola>(e, registro("primera"));
    EXPECT_TRUE(esperar([&] {
      return escribio("primera", "corriendo en este escritorio") && bandeja->pidieronLugar();
    })) << leido("primera");
    return t;
  }
  // Whether an icon asked the tray for a place since the last look.
  bool pusieronIcono() {
    XSync(dpy, False);
    return bandeja->pidieronLugar();
  }

  std::optional<prueba::ServidorX> x;
  std::optional<PantallaPrueba> pantalla;
  Display* dpy = nullptr;
  std::optional<BandejaDelPanel> bandeja;
  CarpetaTemporal tmp;
};

// Ctrl-C and the session's end stop the application in order, also while the start-up alert
// about another running copy waits for a click that never comes. The second copy cannot reach the
// first's socket: it shows the alert, and no icon beside it.
TEST_F(DosCopiasTest, LasSenalesDeFinTerminanLaAplicacionAunConLaAlertaArriba) {
  if (!preparada()) return;
  auto corriendo = arrancarPrimera(false);
  ASSERT_FALSE(HasFatalFailure());
  Tramola segunda(entorno("segunda", false), registro("segunda"));
  ASSERT_TRUE(esperar([&] { return hayVentanaDe(dpy, segunda.pid()); }))
      << "la alerta no apareció: " << leido("segunda");
  EXPECT_FALSE(pusieronIcono()) << "la segunda copia puso su ícono";

  struct Caso {
    const char* nombre;
    Tramola& copia;
    int senal;
    int salida;  // 1: ended by the alert about the other copy
  };
  const Caso casos[] = {
      {"SIGTERM con la alerta arriba", segunda, SIGTERM, 1},
      {"Ctrl-C de la copia que corre", *corriendo, SIGINT, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_EQ(::kill(c.copia.pid(), c.senal), 0);
    auto estado = c.copia.esperarFin();
    ASSERT_TRUE(estado) << "sigue corriendo";
    ASSERT_TRUE(WIFEXITED(*estado)) << "terminó por la señal " << WTERMSIG(*estado);
    EXPECT_EQ(WEXITSTATUS(*estado), c.salida);
  }
  EXPECT_TRUE(escribio("primera", "Tramola: terminó"));
}

// A second start, as from the desktop's menu, opens the running copy's settings window, as
// `tramola ajustes` does, and ends at once with status 0: no alert, no second icon.
TEST_F(DosCopiasTest, UnSegundoArranqueAbreLosAjustesDeLaCopiaQueCorre) {
  if (!preparada()) return;
  auto corriendo = arrancarPrimera(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ventanasDe(dpy, corriendo->pid()).empty());

  Tramola segunda(entorno("segunda", true), registro("segunda"));
  auto fin = segunda.esperarFin();
  ASSERT_TRUE(fin) << "la segunda copia sigue corriendo: " << leido("segunda");
  EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << leido("segunda");
  EXPECT_TRUE(escribio("segunda", "Tramola: ya hay una copia corriendo; se abrieron sus ajustes"))
      << leido("segunda");
  EXPECT_TRUE(esperar([&] {
    auto v = ventanasDe(dpy, corriendo->pid());
    return std::find(v.begin(), v.end(), "Tramola") != v.end();
  })) << leido("primera");
  EXPECT_FALSE(pusieronIcono()) << "la segunda copia puso su ícono";
}

}  // namespace
}  // namespace tramola
