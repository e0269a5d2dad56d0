// How long the user's keyboard waits for a stopped `tramola`: a grabbed combination (Ctrl+Alt+D)
// and a key nobody takes after it, typed into another client, with the application stopped by a
// debugger (SIGSTOP) or by its terminal's Ctrl+Z (SIGTSTP), and running, for comparison.
//
//   bench_tramola_detenida [VECES]
//
// Skipped, saying why, without Xvfb.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "percentil.h"

static std::string& programaMedido() {
  static std::string p;
  return p;
}
#define TRAMOLA_BIN programaMedido()
#include "main/tramola_prueba.h"

namespace fs = std::filesystem;
using namespace tramola;
using linux_::prueba::ClientePrueba;
using Reloj = std::chrono::steady_clock;

namespace {

// Seconds from typing Ctrl+Alt+D and x to x reaching the client; none past 5 s.
std::optional<double> esperaDeUnaTecla(ClientePrueba& c) {
  c.teclas.clear();
  const auto t0 = Reloj::now();
  c.combinacion({XK_Control_L, XK_Alt_L}, XK_d);
  c.combinacion({}, XK_x);
  if (!c.esperar([&] { return c.vio(XK_x); }, 5)) return std::nullopt;
  return std::chrono::duration<double>(Reloj::now() - t0).count();
}

void fila(const char* nombre, ClientePrueba& c, int veces) {
  std::vector<double> primera, siguientes;
  int perdidas = 0;
  for (int i = 0; i < veces; ++i) {
    auto t = esperaDeUnaTecla(c);
    if (!t) {
      ++perdidas;
    } else {
      (i == 0 ? primera : siguientes).push_back(*t);
    }
  }
  auto ms = [](const std::vector<double>& v, double p) {
    return v.empty() ? 0.0 : banco::percentil(v, p) * 1e3;
  };
  std::printf("| %s | %.1f ms | %.2f ms / %.2f ms | %d |\n", nombre, ms(primera, 0.5),
              ms(siguientes, 0.5), ms(siguientes, 0.99), perdidas);
}

}  // namespace

int main(int argc, char** argv) {
  const int veces = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("Uso: bench_tramola_detenida [VECES]\n");
    return 0;
  }
  if (!linux_::prueba::existe(linux_::prueba::ServidorX::kXvfb)) {
    std::printf("bench_tramola_detenida: falta Xvfb; no se mide\n");
    return 0;
  }
  const fs::path tramola =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/main/tramola";
  posix::prueba::CarpetaTemporal tmp;
  ::chmod(tmp.ruta().c_str(), 0755);
  // Under another name, beside its grabs' process: no copy of this user's elsewhere is "another
  // copy running" for it, nor it for them.
  programaMedido() = tmp.ruta() + "/tramola-detenida";
  fs::copy_file(tramola, programaMedido());
  fs::copy_file(tramola.parent_path() / "tramola-teclas", tmp.ruta() + "/tramola-teclas");
  const std::string casa = tmp.ruta() + "/casa";
  ::mkdir(casa.c_str(), 0700);
  ::mkdir((casa + "/run").c_str(), 0700);
  linux_::prueba::ServidorX x;
  if (x.nombre().empty()) {
    std::printf("bench_tramola_detenida: Xvfb no arrancó\n");
    return 1;
  }
  const std::vector<std::string> entorno = {"DISPLAY=" + x.nombre(),
                                            "WAYLAND_DISPLAY=",
                                            "HOME=" + casa,
                                            "XDG_CONFIG_HOME=" + casa,
                                            "XDG_RUNTIME_DIR=" + casa + "/run",
                                            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + casa + "/no"};
  ClientePrueba cliente(x.nombre());
  linux_::prueba::Tramola app(entorno, tmp.ruta() + "/tramola.log",
                              std::vector<std::string>{"escritorio"}, std::nullopt);
  if (!linux_::prueba::esperarQue([&] {
        return posix::prueba::leerArchivo(tmp.ruta() + "/tramola.log")
                   .value_or("")
                   .find("corriendo en este escritorio") != std::string::npos;
      })) {
    std::printf("bench_tramola_detenida: Tramola no arrancó\n");
    return 1;
  }
  cliente.esperar([] { return false; }, 0.5);
  cliente.enfocar();
  std::printf(
      "| %d veces Ctrl+Alt+D y después x, x en la ventana | la primera | las siguientes, "
      "p50 / p99 | x que no llegaron en 5 s |\n|---|---|---|---|\n",
      veces);
  fila("Tramola corriendo", cliente, veces);
  for (auto [nombre, senal] : {std::pair{"detenida con SIGSTOP", SIGSTOP},
                               std::pair{"detenida con Ctrl+Z (SIGTSTP)", SIGTSTP}}) {
    ::kill(app.pid(), senal);
    int estado = 0;
    ::waitpid(app.pid(), &estado, WUNTRACED);
    fila(nombre, cliente, veces);
    ::kill(app.pid(), SIGCONT);
    cliente.esperar([] { return false; }, 1.0);
  }
  return 0;
}
