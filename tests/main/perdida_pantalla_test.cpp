// The real `tramola` when its display goes away under it, or was never there: one line of its
// own, the engine stopped in order, exit status 1; never Qt's English farewell or its abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "main/tramola_prueba.h"
#include "main/weston_prueba.h"

namespace tramola {
namespace {

using posix::prueba::CarpetaTemporal;
namespace prueba = linux_::prueba;

int veces(const std::string& texto, const std::string& linea) {
  int n = 0;
  for (auto p = texto.find(linea); p != std::string::npos; p = texto.find(linea, p + 1)) ++n;
  return n;
}

class PerdidaPantallaTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  void arrancar(std::vector<std::string> pantalla) {
    pantalla.insert(pantalla.end(),
                    {"HOME=" + casa, "XDG_CONFIG_HOME=" + casa, "XDG_RUNTIME_DIR=" + casa + "/run",
                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + casa + "/no"});
    tramola.emplace(pantalla, registro, std::vector<std::string>{"escritorio"}, como);
    ASSERT_GT(tramola->pid(), 0);
  }
  std::string leido() { return posix::prueba::leerArchivo(registro).value_or(""); }
  bool corriendo() { return leido().find("corriendo en este escritorio") != std::string::npos; }
  // Exit status 1, one line that says what was lost, the end in order (`arranco`: it had started,
  // so it ends saying so).
  void terminaPorPerdida(const std::string& linea, bool arranco = true) {
    auto fin = tramola->esperarFin();
    ASSERT_TRUE(fin) << "sigue corriendo:\n" << leido();
    ASSERT_TRUE(WIFEXITED(*fin)) << "terminó por la señal " << WTERMSIG(*fin) << "\n" << leido();
    EXPECT_EQ(WEXITSTATUS(*fin), 1) << leido();
    EXPECT_EQ(veces(leido(), linea), 1) << leido();
    EXPECT_EQ(veces(leido(), "Tramola: terminó"), arranco ? 1 : 0) << leido();
    EXPECT_EQ(leido().find("connection"), std::string::npos) << leido();
  }

  CarpetaTemporal tmp;
  std::optional<prueba::Usuario> como;
  std::string casa, registro;
  std::optional<prueba::Tramola> tramola;
};

TEST_F(PerdidaPantallaTest, SinElServidorX11TerminaEnOrden) {
  if (!prueba::existe(prueba::ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
  prueba::ServidorX x;
  ASSERT_FALSE(x.nombre().empty()) << "Xvfb no arrancó";
  arrancar({"DISPLAY=" + x.nombre(), "WAYLAND_DISPLAY="});
  ASSERT_TRUE(prueba::esperarQue([&] { return corriendo(); })) << leido();
  x.detener();  // SIGTERM, as a session's end does
  terminaPorPerdida("Tramola: se perdió la conexión con la pantalla X11");
}

TEST_F(PerdidaPantallaTest, SinElCompositorWaylandTerminaEnOrden) {
  if (!prueba::existe(prueba::kWeston)) GTEST_SKIP() << "falta Weston (paquete weston)";
  prueba::Weston weston;
  ASSERT_TRUE(weston.listo()) << "Weston no arrancó";
  // The user of its own reaches the compositor's socket by its path.
  ASSERT_EQ(::chmod(weston.carpeta().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(weston.runtime().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(weston.rutaSocket().c_str(), 0777), 0);
  arrancar({"WAYLAND_DISPLAY=" + weston.rutaSocket(), "DISPLAY="});
  ASSERT_TRUE(prueba::esperarQue([&] { return corriendo(); })) << leido();
  weston.detener();
  terminaPorPerdida("Tramola: se perdió la conexión con el compositor Wayland");
}

TEST_F(PerdidaPantallaTest, SinCompositorDondeDiceWaylandDisplayNoArranca) {
  arrancar({"WAYLAND_DISPLAY=" + tmp.ruta() + "/nadie-escucha", "DISPLAY="});
  terminaPorPerdida("Tramola: no hay ningún compositor Wayland en", false);
}

}  // namespace
}  // namespace tramola
