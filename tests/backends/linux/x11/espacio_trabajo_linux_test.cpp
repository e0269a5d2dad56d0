#include "backends/linux/x11/espacio_trabajo_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "backends/linux/cliente_prueba.h"
#include "backends/linux/conexion_prueba.h"
#include "backends/linux/gio/catalogo_apps_gio.h"
#include "backends/linux/gio/navegadores_linux.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/linux/wayland/espacio_trabajo_wayland.h"
#include "backends/linux/x11/propiedades_x11.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::escribirArchivo;
using posix::prueba::leerArchivo;

// GIO reads the XDG folders once per process: the applications of these tests are put in place
// before anything runs. "tramola-prueba" writes each of its arguments, one a line, to a file;
// it also takes the URLs of the scheme "tramola"; "oculta" is not meant to be shown.
struct Escritorio {
  Escritorio() {
    const char* base = std::getenv("TMPDIR");
    std::string plantilla = std::string(base && *base ? base : "/tmp") + "/tramola-gio-XXXXXX";
    if (!::mkdtemp(plantilla.data())) std::abort();
    raiz = plantilla;
    const std::string apps = raiz + "/datos/applications";
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(raiz + "/config");
    std::filesystem::create_directories(raiz + "/sistema");
    abiertos = raiz + "/abiertos";
    programa = raiz + "/anotar";
    escribirArchivo(programa, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> " + abiertos +
                                  "; done\n[ $# -gt 0 ] || echo sin-argumentos >> " + abiertos +
                                  "\n");
    ::chmod(programa.c_str(), 0755);
    escribirArchivo(apps + "/tramola-prueba.desktop",
                    "[Desktop Entry]\nType=Application\nName=Prueba de Tramola\nExec=" + programa +
                        " %u\nIcon=utilities-terminal\nStartupWMClass=VentanaDePrueba\n"
                        "MimeType=x-scheme-handler/tramola;\n");
    // Known only by the program it runs.
    escribirArchivo(apps + "/dormir.desktop",
                    "[Desktop Entry]\nType=Application\nName=Dormir\nExec=/bin/sleep 100\n"
                    "NoDisplay=true\n");
    escribirArchivo(
        apps + "/oculta.desktop",
        "[Desktop Entry]\nType=Application\nName=Oculta\nExec=" + programa + "\nNoDisplay=true\n");
    escribirArchivo(raiz + "/config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tramola=tramola-prueba.desktop\n");
    ::setenv("XDG_DATA_HOME", (raiz + "/datos").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (raiz + "/sistema").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (raiz + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (raiz + "/sistema").c_str(), 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
  }
  ~Escritorio() {
    std::error_code ec;
    std::filesystem::remove_all(raiz, ec);
  }
  // The lines written so far, waiting up to `segundos` for `n` of them.
  std::vector<std::string> esperarAbiertos(std::size_t n, double segundos = 10) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    std::vector<std::string> r;
    do {
      r.clear();
      std::istringstream s(leerArchivo(abiertos).value_or(""));
      for (std::string l; std::getline(s, l);) r.push_back(l);
      if (r.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < limite);
    return r;
  }
  std::string raiz, abiertos, programa;
};
Escritorio escritorio;

TEST(CatalogoAppsGioTest, ListaLasAppsVisiblesConSuIdNombreEIcono) {
  CatalogoAppsGio catalogo;
  auto apps = catalogo.apps();
  const std::string ruta = escritorio.raiz + "/datos/applications/tramola-prueba.desktop";
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0], (AppInstalada{ruta, "tramola-prueba", "Prueba de Tramola",
                                   std::string("utilities-terminal")}));
  EXPECT_EQ(catalogo.app(ruta), apps[0]);
  EXPECT_EQ(catalogo.app(escritorio.raiz + "/datos/applications/oculta.desktop"), std::nullopt);
  EXPECT_EQ(catalogo.app(escritorio.raiz + "/no-existe.desktop"), std::nullopt);
  // By its id, for the name of an application already chosen: hidden from the menus too.
  EXPECT_EQ(catalogo.appDeId("tramola-prueba"), apps[0]);
  ASSERT_TRUE(catalogo.appDeId("oculta"));
  EXPECT_EQ(catalogo.appDeId("oculta")->nombre, "Oculta");
  EXPECT_EQ(catalogo.appDeId("no-existe"), std::nullopt);
  EXPECT_EQ(catalogo.appDeId(""), std::nullopt);
}

TEST(NavegadoresLinuxTest, CadaIdDeEscritorioEnUnaSolaFila) {
  std::set<std::string_view> vistos;
  for (const auto& n : navegadoresLinux()) {
    for (auto id : n.idsEscritorio) EXPECT_TRUE(vistos.insert(id).second) << id;
  }
  for (auto id : {"firefox", "firefox-esr", "chromium", "google-chrome", "org.gnome.Epiphany"}) {
    EXPECT_TRUE(esNavegadorLinux(id)) << id;
  }
  for (auto id : {"", "org.gnome.Nautilus", "com.google.Chrome.canary"}) {
    EXPECT_FALSE(esNavegadorLinux(id)) << id;
  }
}

// An X server where the test keeps the window manager's lists itself (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST), as any EWMH window manager would.
class EspacioTrabajoLinuxTest : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    ::unlink(escritorio.abiertos.c_str());
    cliente.emplace(servidor->nombre());
    espacio.emplace(*conexion, registro);
  }
  template <class F>
  bool esperar(F condicion, double segundos = 10) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < limite) {
      conexion->atender();
      if (condicion()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void ponerEnLaRaiz(const char* nombre, std::vector<long> ventanas) {
    Display* d = cliente->dpy;
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, nombre, False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(ventanas.data()),
                    static_cast<int>(ventanas.size()));
    XSync(d, False);
  }
  // A window of class `clase` whose process is this one, as its toolkit would say, made the
  // active one.
  Window abrirVentana(const char* clase) {
    Display* d = cliente->dpy;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char*>(clase), const_cast<char*>(clase)};
    XSetClassHint(d, w, &hint);
    long pid = ::getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    lista.push_back(static_cast<long>(w));
    ponerEnLaRaiz("_NET_CLIENT_LIST", lista);
    ponerEnLaRaiz("_NET_ACTIVE_WINDOW", {static_cast<long>(w)});
    return w;
  }

  std::optional<prueba::ClientePrueba> cliente;
  std::vector<long> lista;
  std::optional<EspacioTrabajoLinux> espacio;
};

TEST_F(EspacioTrabajoLinuxTest, LaAppDelFrenteEsLaDeLaVentanaActivaPorSuEntrada) {
  if (!preparada()) return;
  abrirVentana("VentanaDePrueba");
  ASSERT_TRUE(esperar([&] { return espacio->bundleDelFrente() == "tramola-prueba"; }))
      << "frente: " << espacio->bundleDelFrente();
  auto frente = espacio->appDelFrente();
  ASSERT_TRUE(frente);
  EXPECT_EQ(*frente, (AppEnEjecucion{::getpid(), std::string("tramola-prueba"), "Prueba de Tramola",
                                     PoliticaActivacion::regular}));
  // A window of a program no entry names: by its class, without an id.
  abrirVentana("Desconocida");
  ASSERT_TRUE(esperar([&] {
    auto f = espacio->appDelFrente();
    return f && f->nombre == "Desconocida";
  }));
  EXPECT_EQ(espacio->appDelFrente()->bundleId, std::nullopt);
  EXPECT_EQ(espacio->bundleDelFrente(), "");
  // Both belong to this process: one running application.
  EXPECT_EQ(espacio->appsEnEjecucion().size(), 1u);
}

TEST_F(EspacioTrabajoLinuxTest, AbreLaAppPorSuIdYLasUrlsConSuManejador) {
  if (!preparada()) return;
  EXPECT_EQ(espacio->rutaDeApp("tramola-prueba"),
            escritorio.raiz + "/datos/applications/tramola-prueba.desktop");
  EXPECT_EQ(espacio->rutaDeApp("no-existe"), std::nullopt);
  EXPECT_FALSE(espacio->abrirApp("no-existe", true));

  EXPECT_TRUE(espacio->abrirApp("tramola-prueba", true));
  EXPECT_EQ(escritorio.esperarAbiertos(1), (std::vector<std::string>{"sin-argumentos"}));
  EXPECT_TRUE(espacio->abrirUrl("tramola://hola"));
  EXPECT_EQ(escritorio.esperarAbiertos(2),
            (std::vector<std::string>{"sin-argumentos", "tramola://hola"}));
  // Nothing handles them: the line says what is missing, in Spanish.
  EXPECT_FALSE(espacio->abrirUrl("sin-manejador://x"));
  const std::string carpeta = "file://" + escritorio.raiz + "/";
  EXPECT_FALSE(espacio->abrirUrl(carpeta));
  EXPECT_EQ(registro.lineas,
            (std::vector<std::string>{
                "Tramola: no se pudo abrir sin-manejador://x: no hay ninguna app instalada que lo "
                "abra",
                "Tramola: no se pudo abrir " + carpeta +
                    ": no hay ninguna app instalada que abra carpetas (instalá un gestor de "
                    "archivos)"}));
  EXPECT_EQ(espacio->iconoDeArchivo(escritorio.raiz + "/datos/applications/tramola-prueba.desktop"),
            "utilities-terminal");
}

// On Wayland the front application is the adapter's front window, known by its entry as on X11:
// by the app id as an entry's id, as a StartupWMClass, or by its process' program.
TEST(EspacioTrabajoWaylandTest, LaAppDelFrenteEsLaDelAdaptadorPorSuEntrada) {
  prueba::EscritorioFalso adaptador;
  posix::prueba::RegistroMemoria registro;
  EspacioTrabajoWayland espacio(adaptador, registro);
  EXPECT_FALSE(espacio.hayVentanaAlFrente());
  EXPECT_EQ(espacio.appDelFrente(), std::nullopt);
  EXPECT_EQ(espacio.bundleDelFrente(), "");

  prueba::Hijo dormido({"/bin/sleep", "100"});
  ASSERT_TRUE(prueba::esperarQue([&] { return ejecutableDeProceso(dormido.pid()) == "sleep"; }));
  struct Caso {
    const char* appId;
    std::int32_t pid;
    std::optional<std::string> bundle;
    const char* nombre;
  };
  const Caso casos[] = {
      {"tramola-prueba", 0, "tramola-prueba", "Prueba de Tramola"},
      {"VentanaDePrueba", 0, "tramola-prueba", "Prueba de Tramola"},  // StartupWMClass
      {"ventanadeprueba", 0, "tramola-prueba", "Prueba de Tramola"},
      {"", dormido.pid(), "dormir", "Dormir"},          // its program
      {"desconocida", 0, std::nullopt, "desconocida"},  // no entry: by its app id
      {"", 0, std::nullopt, "sin nombre"},              // nothing but its title
  };
  // What a listener reads when told is the new application already.
  std::optional<std::string> oido;
  Suscripcion s = espacio.alCambiarFrente([&] { oido = std::string(espacio.bundleDelFrente()); });
  std::uint32_t numero = 0;
  for (const auto& c : casos) {
    adaptador.fijarFrente(FrenteWayland{c.appId, c.pid, "sin nombre", ++numero});
    auto app = espacio.appDelFrente();
    ASSERT_TRUE(app) << c.appId;
    EXPECT_EQ(*app, (AppEnEjecucion{c.pid, c.bundle, c.nombre, PoliticaActivacion::regular}))
        << c.appId;
    EXPECT_EQ(espacio.bundleDelFrente(), c.bundle.value_or("")) << c.appId;
    EXPECT_EQ(oido, c.bundle.value_or("")) << c.appId;
    EXPECT_TRUE(espacio.hayVentanaAlFrente());
    EXPECT_EQ(espacio.appsEnEjecucion(), std::vector<AppEnEjecucion>{*app});
  }
  // The one without an entry is said once, however often it comes back.
  adaptador.fijarFrente(FrenteWayland{"desconocida", 0, "", ++numero});
  EXPECT_EQ(registro.lineas.size(), 1u);
  adaptador.fijarFrente(std::nullopt);
  EXPECT_FALSE(espacio.hayVentanaAlFrente());
  EXPECT_EQ(espacio.appDelFrente(), std::nullopt);
  EXPECT_EQ(oido, "");
  s.quitar();
  adaptador.fijarFrente(FrenteWayland{"tramola-prueba", 0, "", ++numero});
  EXPECT_EQ(oido, "") << "told after the handle was dropped";
}

// The F keys' applications open through GIO as on X11.
TEST(EspacioTrabajoWaylandTest, AbreLasAppsPorGio) {
  ::unlink(escritorio.abiertos.c_str());
  prueba::EscritorioFalso adaptador;
  posix::prueba::RegistroMemoria registro;
  EspacioTrabajoWayland espacio(adaptador, registro);
  EXPECT_FALSE(espacio.abrirApp("no-existe", true));
  EXPECT_TRUE(espacio.abrirApp("tramola-prueba", true));
  EXPECT_EQ(escritorio.esperarAbiertos(1), (std::vector<std::string>{"sin-argumentos"}));
  EXPECT_EQ(espacio.rutaDeApp("tramola-prueba"),
            escritorio.raiz + "/datos/applications/tramola-prueba.desktop");
}

}  // namespace
}  // namespace tramola::linux_
