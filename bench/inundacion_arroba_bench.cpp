// A flood of keys typed through XTest (xdotool, as a remote desktop or an on-screen keyboard
// types) with Super+2 mixed in, through the real `tramola` on an X server of its own: how many
// presses reach the focused window, whether every Super+2 gave its "@" and none a "2", where the
// "@" lands among the keys around it, and whether Super is left down at the end.
//
//   bench_inundacion_arroba [GRUPOS] [--retardo MS]...
//
// Each group is "a Super+2 b c" (four keys; 1250 groups are 5,000 keys). Skipped, saying why,
// without Xvfb or xdotool.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/posix/utiles_posix.h"
// After the POSIX test helpers, which bring gtest: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "backends/linux/cliente_prueba.h"
#include "backends/linux/servicios_prueba.h"

// The copy this bench runs, as the tests' spawner names its program.
static std::string& programaMedido() {
  static std::string p;
  return p;
}
#define TRAMOLA_BIN programaMedido()
#include "main/tramola_prueba.h"

namespace fs = std::filesystem;
using namespace tramola;
using linux_::prueba::ClientePrueba;

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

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

int correr(const std::vector<std::string>& argv) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  const pid_t p = ::fork();
  if (p == 0) {
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  int estado = 0;
  ::waitpid(p, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128;
}

struct Resultado {
  int a = 0, b = 0, c = 0, arrobas = 0, doses = 0;
  int enSuLugar = 0;  // groups whose "@" came right after their "a"
  int masTarde = 0;   // the most keys an "@" came after its place
  bool superAbajo = false;
};

Resultado medir(ClientePrueba& cliente, const std::string& pantalla, int grupos, int retardo) {
  cliente.enfocar();
  cliente.teclas.clear();
  std::vector<std::string> orden = {"/usr/bin/env", "DISPLAY=" + pantalla,  kXdotool, "key",
                                    "--delay",      std::to_string(retardo)};
  for (int i = 0; i < grupos; ++i) {
    for (const char* k : {"a", "super+2", "b", "c"}) orden.push_back(k);
  }
  correr(orden);
  // Everything has arrived once nothing more comes for a while.
  std::size_t antes = 0;
  do {
    antes = cliente.teclas.size();
    cliente.esperar([] { return false; }, 0.5);
  } while (cliente.teclas.size() != antes);
  Resultado r;
  std::vector<char> secuencia;
  for (const auto& t : cliente.teclas) {
    if (t.tipo != KeyPress) continue;
    switch (t.keysym) {
      case XK_a:
        ++r.a;
        secuencia.push_back('a');
        break;
      case XK_b:
        ++r.b;
        secuencia.push_back('b');
        break;
      case XK_c:
        ++r.c;
        secuencia.push_back('c');
        break;
      case XK_at:
      case NoSymbol:
        ++r.arrobas;
        secuencia.push_back('@');
        break;
      case XK_2:
        ++r.doses;
        secuencia.push_back('2');
        break;
      default:
        break;
    }
  }
  // Where each "@" is against the "a" of its group: the n-th "@" belongs to the n-th "a".
  std::vector<std::size_t> posA, posArroba;
  for (std::size_t i = 0; i < secuencia.size(); ++i) {
    if (secuencia[i] == 'a') posA.push_back(i);
    if (secuencia[i] == '@') posArroba.push_back(i);
  }
  for (std::size_t n = 0; n < std::min(posA.size(), posArroba.size()); ++n) {
    const long tarde = static_cast<long>(posArroba[n]) - static_cast<long>(posA[n]) - 1;
    if (tarde == 0) ++r.enSuLugar;
    r.masTarde = std::max(r.masTarde, static_cast<int>(tarde));
  }
  char teclas[32] = {};
  XQueryKeymap(cliente.dpy, teclas);
  const KeyCode s = XKeysymToKeycode(cliente.dpy, XK_Super_L);
  r.superAbajo = (teclas[s / 8] & (1 << (s % 8))) != 0;
  if (r.superAbajo) {  // let it up for the next run
    XTestFakeKeyEvent(cliente.dpy, s, False, CurrentTime);
    XSync(cliente.dpy, False);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int grupos = 1250;
  std::vector<int> retardos;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("Uso: bench_inundacion_arroba [GRUPOS] [--retardo MS]...\n");
      return 0;
    }
    if (a == "--retardo" && i + 1 < argc) {
      retardos.push_back(std::atoi(argv[++i]));
    } else {
      grupos = std::max(1, std::atoi(argv[i]));
    }
  }
  if (retardos.empty()) retardos = {0, 1, 12};
  if (!linux_::prueba::existe(linux_::prueba::ServidorX::kXvfb) ||
      !linux_::prueba::existe(kXdotool)) {
    std::printf("bench_inundacion_arroba: falta Xvfb o xdotool; no se mide\n");
    return 0;
  }
  const fs::path propio = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path tramola = propio.parent_path() / "src/main/tramola";
  posix::prueba::CarpetaTemporal tmp;
  ::chmod(tmp.ruta().c_str(), 0755);
  // Under another name, beside its grabs' process: no copy of this user's elsewhere is "another
  // copy running" for it, nor it for them.
  const std::string medida = tmp.ruta() + "/tramola-inundacion";
  fs::copy_file(tramola, medida);
  fs::copy_file(tramola.parent_path() / "tramola-teclas", tmp.ruta() + "/tramola-teclas");
  programaMedido() = medida;
  const std::string casa = tmp.ruta() + "/casa";
  ::mkdir(casa.c_str(), 0700);
  ::mkdir((casa + "/run").c_str(), 0700);
  linux_::prueba::ServidorX x;
  if (x.nombre().empty()) {
    std::printf("bench_inundacion_arroba: Xvfb no arrancó\n");
    return 1;
  }
  const std::vector<std::string> entorno = {"DISPLAY=" + x.nombre(),
                                            "WAYLAND_DISPLAY=",
                                            "HOME=" + casa,
                                            "XDG_CONFIG_HOME=" + casa,
                                            "XDG_RUNTIME_DIR=" + casa + "/run",
                                            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + casa + "/no"};
  for (auto [clave, valor] :
       {std::pair{"command2Arroba", "true"}, std::pair{"yaAbrioAjustes", "true"}}) {
    std::vector<std::string> orden = {"/usr/bin/env"};
    orden.insert(orden.end(), entorno.begin(), entorno.end());
    orden.insert(orden.end(), {medida, "defaults", "write", clave, valor});
    correr(orden);
  }
  // A window manager with its default bindings, Super's among them: a Super left down would take
  // the keys that follow.
  std::optional<linux_::prueba::Hijo> openbox;
  if (linux_::prueba::existe("/usr/bin/openbox")) {
    openbox.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                    std::vector<std::string>{"DISPLAY=" + x.nombre()}, false, true);
    ::usleep(500000);
  }
  ClientePrueba cliente(x.nombre());
  linux_::prueba::Tramola app(entorno, tmp.ruta() + "/tramola.log",
                              std::vector<std::string>{"escritorio"}, std::nullopt);
  if (!linux_::prueba::esperarQue([&] { return tomada(cliente.dpy, XK_2, Mod4Mask); })) {
    std::printf("bench_inundacion_arroba: Tramola no tomó Super+2\n%s\n",
                posix::prueba::leerArchivo(tmp.ruta() + "/tramola.log").value_or("").c_str());
    return 1;
  }
  cliente.esperar([] { return false; }, 1.0);
  std::printf("%s\n\n",
              openbox ? "Con openbox y sus combinaciones de siempre." : "Sin gestor de ventanas.");
  std::printf(
      "| %d teclas (\"a Super+2 b c\" × %d), xdotool | a, b, c llegaron | \"@\" | \"2\" | "
      "\"@\" en su lugar | a lo sumo, teclas tarde | Super abajo al final |\n",
      grupos * 4, grupos);
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int retardo : retardos) {
    const Resultado r = medir(cliente, x.nombre(), grupos, retardo);
    std::printf("| --delay %d | %d, %d, %d de %d | %d | %d | %d de %d | %d | %s |\n", retardo, r.a,
                r.b, r.c, grupos, r.arrobas, r.doses, r.enSuLugar, grupos, r.masTarde,
                r.superAbajo ? "sí" : "no");
  }
  return 0;
}
