// The real `tramola` on an X server of its own, with a client that has the focus and types as the
// user would: what its key grabs do to the user's keyboard whatever state the application is in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
// After gtest: Xlib's macros clash with its names.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "backends/linux/cliente_prueba.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "main/tramola_prueba.h"

namespace tramola {
namespace {

using posix::prueba::CarpetaTemporal;
namespace prueba = linux_::prueba;

// Whether some client holds a passive grab of `keysym` with `mods`: this one's is refused then.
bool tomada(Display* dpy, unsigned long keysym, unsigned mods) {
  static bool rechazada = false;
  rechazada = false;
  XSync(dpy, False);
  auto anterior = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) rechazada = true;
    return 0;
  });
  const KeyCode k = XKeysymToKeycode(dpy, keysym);
  XGrabKey(dpy, k, mods, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
  if (!rechazada) XUngrabKey(dpy, k, mods, DefaultRootWindow(dpy));
  XSync(dpy, False);
  XSetErrorHandler(anterior);
  return rechazada;
}

class TecladoX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
    x.emplace();
    ASSERT_FALSE(x->nombre().empty()) << "Xvfb no arrancó";
    cliente.emplace(x->nombre());
    ASSERT_TRUE(cliente->dpy);
    if (::geteuid() == 0) como = prueba::usuarioPropio();
    ASSERT_EQ(::chmod(tmp.ruta().c_str(), 0755), 0);
    casa = tmp.ruta() + "/casa";
    ASSERT_EQ(::mkdir(casa.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((casa + "/run").c_str(), 0700), 0);
    if (como) {
      ASSERT_EQ(::chown(casa.c_str(), como->uid, como->gid), 0);
      ASSERT_EQ(::chown((casa + "/run").c_str(), como->uid, como->gid), 0);
    }
    registro = tmp.ruta() + "/tramola.log";
  }

  std::vector<std::string> entorno() const {
    return {"DISPLAY=" + x->nombre(),
            "WAYLAND_DISPLAY=",
            "HOME=" + casa,
            "XDG_CONFIG_HOME=" + casa,
            "XDG_RUNTIME_DIR=" + casa + "/run",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + casa + "/no"};
  }
  // A setting written as the user writes it, before the application starts.
  void ajustar(const std::string& clave, const std::string& valor) {
    prueba::Tramola defaults(entorno(), tmp.ruta() + "/defaults.log",
                             std::vector<std::string>{"defaults", "write", clave, valor}, como);
    auto fin = defaults.esperarFin();
    ASSERT_TRUE(fin && WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0)
        << posix::prueba::leerArchivo(tmp.ruta() + "/defaults.log").value_or("");
  }
  void arrancar() {
    tramola.emplace(entorno(), registro, std::vector<std::string>{"escritorio"}, como);
    ASSERT_GT(tramola->pid(), 0);
    ASSERT_TRUE(prueba::esperarQue([&] {
      return tomada(cliente->dpy, XK_d, ControlMask | Mod1Mask);
    })) << leido();
    // Its windows (the permission's, the settings') have shown, and may have taken the focus: the
    // user's application has it again from here on.
    ASSERT_TRUE(prueba::esperarQue([&] {
      return leido().find("corriendo en este escritorio") != std::string::npos;
    })) << leido();
    cliente->esperar([] { return false; }, 0.2);
    cliente->enfocar();
  }
  std::string leido() { return posix::prueba::leerArchivo(registro).value_or(""); }
  // Ctrl+Alt+D, then a key nobody takes, as the user types them; whether both reach the client
  // within `segundos`.
  bool llegaTodo(double segundos) {
    cliente->enfocar();  // Tramola's own windows may have taken the focus
    cliente->teclas.clear();
    cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_d);
    cliente->combinacion({}, XK_x);
    return cliente->esperar([&] { return cliente->vio(XK_d) && cliente->vio(XK_x); }, segundos);
  }
  // Whether Ctrl+Alt+D is taken again: a key after it arrives, and Ctrl+Alt+D does not.
  bool seToma() {
    cliente->enfocar();
    cliente->teclas.clear();
    cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_d);
    cliente->combinacion({}, XK_x);
    return cliente->esperar([&] { return cliente->vio(XK_x); }, 5) && !cliente->vio(XK_d);
  }

  CarpetaTemporal tmp;
  std::optional<prueba::Usuario> como;
  std::string casa, registro;
  std::optional<prueba::ServidorX> x;
  std::optional<prueba::ClientePrueba> cliente;
  std::optional<prueba::Tramola> tramola;
};

// A stopped application (a debugger's SIGSTOP, a terminal's Ctrl+Z) must not hold the user's
// keyboard: with SIGSTOP a grabbed press waits for the deadline and no longer, and the keys after
// it pass at once; Ctrl+Z lets every grab go before stopping, and takes them again on SIGCONT.
TEST_F(TecladoX11Test, UnaTramolaDetenidaNoRetieneElTeclado) {
  arrancar();
  ASSERT_TRUE(seToma()) << leido();
  struct Caso {
    const char* nombre;
    int senal;
  };
  for (const Caso& c : {Caso{"SIGSTOP", SIGSTOP}, Caso{"Ctrl+Z", SIGTSTP}}) {
    SCOPED_TRACE(c.nombre);
    ASSERT_EQ(::kill(tramola->pid(), c.senal), 0);
    int estado = 0;
    ASSERT_TRUE(prueba::esperarQue([&] {
      return ::waitpid(tramola->pid(), &estado, WUNTRACED | WNOHANG) == tramola->pid();
    })) << "no se detuvo";
    ASSERT_TRUE(WIFSTOPPED(estado));
    // Generous bounds: without the fix the keys never arrive while it is stopped.
    EXPECT_TRUE(llegaTodo(3)) << "la primera combinación";
    EXPECT_TRUE(llegaTodo(3)) << "la segunda";
    ASSERT_EQ(::kill(tramola->pid(), SIGCONT), 0);
    EXPECT_TRUE(prueba::esperarQue([&] { return seToma(); })) << leido();
  }
  ASSERT_EQ(::kill(tramola->pid(), SIGTERM), 0);
  auto fin = tramola->esperarFin();
  ASSERT_TRUE(fin);
  EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << "estado " << *fin << "\n" << leido();
}

// With no window manager marking an active window there is no window to arrange: the window keys
// reach the application instead of being taken for nothing.
TEST_F(TecladoX11Test, SinVentanaActivaLasFlechasLleganALaApp) {
  arrancar();
  cliente->enfocar();
  cliente->teclas.clear();
  cliente->combinacion({XK_Control_L, XK_Alt_L}, XK_Left);
  cliente->combinacion({}, XK_x);
  ASSERT_TRUE(cliente->esperar([&] { return cliente->vio(XK_x); }, 5));
  EXPECT_TRUE(cliente->vio(XK_Left)) << leido();
}

// Keys typed by a program through XTest (xdotool, a VNC server) share XTest's device with the
// "@" Tramola types: a Super+2 right after another one is still the user's, and types "@". At a
// typist's pace: much faster, the Shift Tramola holds for one "@" can fall on the next press.
TEST_F(TecladoX11Test, CadaSuper2PorXTestEscribeSuArroba) {
  ajustar("command2Arroba", "true");
  arrancar();
  ASSERT_TRUE(prueba::esperarQue([&] { return tomada(cliente->dpy, XK_2, Mod4Mask); })) << leido();
  cliente->enfocar();
  cliente->teclas.clear();
  constexpr int kVeces = 30;
  for (int i = 0; i < kVeces; ++i) {
    cliente->combinacion({XK_Super_L}, XK_2);
    cliente->esperar([] { return false; }, 0.15);
  }
  // An "@" on the spare key Tramola maps for a moment may be read before this client's keymap
  // has it (NoSymbol); it is Tramola's character all the same, not the user's "2".
  auto escritas = [&] { return cliente->presiones(XK_at) + cliente->presiones(NoSymbol); };
  ASSERT_TRUE(cliente->esperar([&] { return escritas() >= kVeces; }, 10)) << escritas() << " de "
                                                                          << kVeces << "\n"
                                                                          <<
      [&] {
        std::string r;
        for (const auto& t : cliente->teclas) {
          if (t.tipo != KeyPress) continue;
          const char* n = XKeysymToString(t.keysym);
          r += std::string(n ? n : "?") + "/" + std::to_string(t.estado) + " ";
        }
        return r;
      }() << "\n" << leido();
  EXPECT_EQ(cliente->presiones(XK_2), 0);
}

// An F key with an application takes its F key only: the media key printed on it (Mute on F10,
// brightness on F1) stays the desktop's and reaches whoever has the focus.
TEST_F(TecladoX11Test, UnaTeclaFConAppNoTomaSuTeclaMultimedia) {
  ajustar("teclasF",
          "{\"10\":\"tramola-prueba-inexistente\", \"1\":\"tramola-prueba-inexistente\"}");
  arrancar();
  ASSERT_TRUE(prueba::esperarQue([&] { return tomada(cliente->dpy, XK_F10, 0); })) << leido();
  for (unsigned long media : {XF86XK_AudioMute, XF86XK_MonBrightnessDown}) {
    SCOPED_TRACE(XKeysymToString(media));
    EXPECT_FALSE(tomada(cliente->dpy, media, 0));
    cliente->teclas.clear();
    cliente->combinacion({}, media);
    EXPECT_TRUE(cliente->esperar([&] { return cliente->vio(media); }, 5)) << leido();
  }
}

}  // namespace
}  // namespace tramola
