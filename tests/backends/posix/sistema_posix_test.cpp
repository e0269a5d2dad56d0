/*
 * Runs the POSIX backends against real files, pipes and environment variables: the autostart
 * entry, the quoting of its command, the downloads folder, the log, the clock and the open panel
 * used without a desktop. Tests on the fixture see a configuration folder and a home inside a
 * temporary folder, put files there as a package or a user would, call the backend and compare
 * what is on disk afterwards. Those about the installed entry also redirect the two XDG data
 * variables, so that the machine's own installation has no say.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "backends/posix/archivos_posix.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/registro_stderr.h"
#include "backends/posix/reloj_posix.h"
#include "backends/posix/servicios_posix.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::posix {
namespace {

using prueba::leerArchivo;

class SistemaPosixTest : public ::testing::Test {
 protected:
  // Must stay first: the initializers below call tmp.ruta(). Destruction runs the other way round,
  // so the variables are restored before the folder they name is removed.
  prueba::CarpetaTemporal tmp;
  prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
  prueba::VariableEntorno home{"HOME", tmp.ruta() + "/casa"};
};

TEST_F(SistemaPosixTest, ElArranqueEsUnaEntradaDeAutostartQueSeCreaYSeQuita) {
  ServiciosPosix servicios("/opt/Mis Programas/tramola");
  auto entrada = tmp.ruta() + "/autostart/tramola.desktop";
  EXPECT_EQ(rutaEntradaArranque(), entrada);
  EXPECT_EQ(servicios.estadoArranque(), EstadoServicio::noRegistrado);

  // The autostart folder does not exist yet, so registering has to create it too. An empty result
  // means success; a failure would bring the error.
  EXPECT_EQ(servicios.registrarArranque(), std::nullopt);
  EXPECT_EQ(servicios.estadoArranque(), EstadoServicio::habilitado);
  EXPECT_EQ(leerArchivo(entrada),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tramola\n"
            "Exec=\"/opt/Mis Programas/tramola\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(servicios.registrarArranque(), std::nullopt);  // again: replaced, still one entry
  EXPECT_EQ(prueba::nombresEn(tmp.ruta() + "/autostart"),
            std::vector<std::string>{"tramola.desktop"});

  EXPECT_EQ(servicios.desregistrarArranque(), std::nullopt);
  EXPECT_EQ(servicios.estadoArranque(), EstadoServicio::noRegistrado);
  EXPECT_EQ(servicios.desregistrarArranque(), std::nullopt);  // absent is fine
}

// The login item starts what the desktop's launcher starts: the installed entry's command, as the
// package installs it; a copy never installed starts itself.
TEST_F(SistemaPosixTest, PorOmisionElArranqueLanzaLoMismoQueLaEntradaInstalada) {
  // Neither this folder nor "local" is ever created, so the lookup has to pass over missing
  // folders and reach the last one in XDG_DATA_DIRS.
  prueba::VariableEntorno datosPropios{"XDG_DATA_HOME", tmp.ruta() + "/propios"};
  prueba::VariableEntorno datos{"XDG_DATA_DIRS", tmp.ruta() + "/local:" + tmp.ruta() + "/sistema"};
  auto instalada = leerArchivo(TRAMOLA_ENTRADA_ESCRITORIO);
  ASSERT_TRUE(instalada);
  std::filesystem::create_directories(tmp.ruta() + "/sistema/applications");
  prueba::escribirArchivo(tmp.ruta() + "/sistema/applications/tramola.desktop", *instalada);
  auto exec = execEntradaInstalada();
  ASSERT_TRUE(exec);
  // The line breaks on both sides make this match a whole line: execEntradaInstalada gives the
  // value exactly as written in the file, still quoted and escaped.
  EXPECT_NE(instalada->find("\nExec=" + *exec + "\n"), std::string::npos);

  ServiciosPosix servicios;
  ASSERT_EQ(servicios.registrarArranque(), std::nullopt);
  auto texto = leerArchivo(tmp.ruta() + "/autostart/tramola.desktop").value_or("");
  EXPECT_NE(texto.find("\nExec=" + *exec + "\n"), std::string::npos) << texto;
}

// Registered by a copy run from its build folder, then the package is installed: the next start
// points the login item at what the menu starts. An entry the user changed is left alone.
TEST_F(SistemaPosixTest, UnArranqueEscritoPorOtraCopiaPasaALaInstalada) {
  prueba::VariableEntorno datosPropios{"XDG_DATA_HOME", tmp.ruta() + "/propios"};
  prueba::VariableEntorno datos{"XDG_DATA_DIRS", tmp.ruta() + "/sistema"};
  auto entrada = tmp.ruta() + "/autostart/tramola.desktop";
  // A temporary object with an explicit path stands for the other copy; the object under test,
  // built below without one, has to work out its own command.
  ASSERT_EQ(ServiciosPosix("/home/ana/tramola/build/release/src/main/tramola").registrarArranque(),
            std::nullopt);
  auto escrita = leerArchivo(entrada);
  ServiciosPosix servicios;
  EXPECT_EQ(servicios.renovarArranque(), std::nullopt);  // nothing installed yet
  EXPECT_EQ(leerArchivo(entrada), escrita);

  std::filesystem::create_directories(tmp.ruta() + "/sistema/applications");
  prueba::escribirArchivo(tmp.ruta() + "/sistema/applications/tramola.desktop",
                          *leerArchivo(TRAMOLA_ENTRADA_ESCRITORIO));
  auto exec = execEntradaInstalada();
  ASSERT_TRUE(exec);
  // A value here is a line telling of the change, and it names the command that was replaced.
  // Empty means that the entry was not touched, as in the calls before and after.
  auto linea = servicios.renovarArranque();
  ASSERT_TRUE(linea);
  EXPECT_NE(linea->find("/home/ana/tramola/build/release/src/main/tramola"), std::string::npos)
      << *linea;
  auto ahora = leerArchivo(entrada).value_or("");
  EXPECT_NE(ahora.find("\nExec=" + *exec + "\n"), std::string::npos) << ahora;
  EXPECT_EQ(servicios.renovarArranque(), std::nullopt);  // already the installed one

  // Changed by hand: another command, or switched off, stays as the user left it.
  const std::string aMano[] = {
      "[Desktop Entry]\nType=Application\nName=Tramola\nExec=/opt/otra/tramola --algo\n"
      "X-GNOME-Autostart-enabled=true\nComment=mía\n",
      "[Desktop Entry]\nType=Application\nName=Tramola\nExec=/opt/otra/tramola\n"
      "X-GNOME-Autostart-enabled=false\n",
  };
  // The installed entry is still there, so only the text of each file can hold the renewal back:
  // the first has an extra argument and an added Comment line, the second only the autostart flag
  // set to false.
  for (const auto& texto : aMano) {
    prueba::escribirArchivo(entrada, texto);
    EXPECT_EQ(servicios.renovarArranque(), std::nullopt) << texto;
    EXPECT_EQ(leerArchivo(entrada), texto);
  }
}

TEST_F(SistemaPosixTest, SinEntradaInstaladaElArranqueLanzaElEjecutableEnCurso) {
  prueba::VariableEntorno datosPropios{"XDG_DATA_HOME", tmp.ruta() + "/propios"};
  prueba::VariableEntorno datos{"XDG_DATA_DIRS", tmp.ruta() + "/sistema"};
  ServiciosPosix servicios;
  ASSERT_EQ(servicios.registrarArranque(), std::nullopt);
  // /proc/self/exe leads to the test binary itself. Its path goes through argumentoExec below
  // because a build folder may hold characters that need quoting.
  auto propio = std::filesystem::read_symlink("/proc/self/exe").string();
  auto texto = leerArchivo(tmp.ruta() + "/autostart/tramola.desktop").value_or("");
  EXPECT_NE(texto.find("\nExec=" + argumentoExec(propio) + "\n"), std::string::npos) << texto;
}

TEST_F(SistemaPosixTest, UnFalloDelArranqueDevuelveElError) {
  // A regular file where the folder should be makes any path below it fail with ENOTDIR. Unlike a
  // missing entry, which counts as already removed, that has to be reported by both calls.
  prueba::escribirArchivo(tmp.ruta() + "/autostart", "no es carpeta");
  ServiciosPosix servicios("/usr/bin/tramola");
  auto error = servicios.registrarArranque();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->descripcion, "Not a directory");
  ASSERT_TRUE(servicios.desregistrarArranque());
  EXPECT_EQ(servicios.desregistrarArranque()->descripcion, "Not a directory");
}

TEST(ArgumentoExec, CitaLoReservadoYEscapaComoValorDeTexto) {
  struct Caso {
    std::string ruta;
    std::string valor;  // as it appears after "Exec=" in the file
  };
  // Two layers add up. Quoting puts a backslash before a double quote, backtick, dollar or
  // backslash, and the escaping of text values then doubles each backslash: $ becomes \$ and then
  // \\$, and a single backslash ends up as four. A percent sign is only doubled and needs no
  // quotes; a space or an apostrophe needs quotes but no backslash.
  const Caso casos[] = {
      {"/usr/bin/tramola", "/usr/bin/tramola"},
      {"/opt/a b/tramola", "\"/opt/a b/tramola\""},
      {"/opt/100%/tramola", "/opt/100%%/tramola"},
      {"/opt/$HOME/tramola", "\"/opt/\\\\$HOME/tramola\""},
      {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
      {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
      {"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
      {"/opt/a'b", "\"/opt/a'b\""},
  };
  for (const auto& c : casos) EXPECT_EQ(argumentoExec(c.ruta), c.valor) << c.ruta;
}

TEST(UserDirs, LaCarpetaDeDescargasSaleDeLaLineaXdgDownloadDir) {
  struct Caso {
    std::string texto;
    std::optional<std::string> carpeta;
  };
  // The last valid line wins, a trailing slash is dropped, and the value must be quoted, closed
  // and either absolute or start with $HOME as a whole name: $HOMEx is refused.
  const Caso casos[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n", "/casa/u/Descargas"},
      {"XDG_DOWNLOAD_DIR=\"/srv/bajadas/\"", "/srv/bajadas"},
      {"# XDG_DOWNLOAD_DIR=\"/srv/x\"\n", std::nullopt},
      {"  XDG_DOWNLOAD_DIR = \"$HOME/Mis \\\"Cosas\\\"\"\n", "/casa/u/Mis \"Cosas\""},
      {"XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_DOWNLOAD_DIR=\"$HOME/D1\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/D2\"\n",
       "/casa/u/D2"},
      {"XDG_DOWNLOAD_DIR=\"relativa\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/sin/comillas\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOMEx/y\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIRS=\"/srv/x\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"/sin/cerrar\n", std::nullopt},
      {"", std::nullopt},
  };
  // The home is passed with a trailing slash, which must not show up doubled in the results.
  for (const auto& c : casos) {
    EXPECT_EQ(carpetaDescargasDeUserDirs(c.texto, "/casa/u/"), c.carpeta) << c.texto;
  }
}

TEST_F(SistemaPosixTest, LasDescargasSonLasDeUserDirsOLasDeSiempre) {
  ArchivosPosix archivos;
  EXPECT_EQ(archivos.carpetaPersonal(), tmp.ruta() + "/casa");
  EXPECT_EQ(archivos.carpetasDescargas(), std::vector<std::string>{tmp.ruta() + "/casa/Downloads"});

  prueba::escribirArchivo(
      tmp.ruta() + "/user-dirs.dirs",
      "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
  // The same object sees the file written after its first answer, so the folder cannot be
  // remembered from one call to the next.
  EXPECT_EQ(archivos.carpetasDescargas(), std::vector<std::string>{tmp.ruta() + "/casa/Descargas"});
  EXPECT_EQ(archivos.expandirTilde("~/x"), tmp.ruta() + "/casa/x");
}

TEST(ArchivosPosix, SinHomeLaCarpetaPersonalSaleDeLaBaseDeUsuarios) {
  prueba::VariableEntorno home("HOME", "");
  auto personal = ArchivosPosix().carpetaPersonal();
  // The path depends on the account that runs the test, so only its being absolute can be checked.
  EXPECT_TRUE(personal.starts_with("/")) << personal;
}

TEST(RegistroStderr, CadaLineaSaleEnteraAunqueEscribanVariosHilos) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  RegistroStderr registro(fds[1]);
  // With its prefix and line break a line takes 2010 bytes, below the 4096 that Linux writes to a
  // pipe in one piece. Lines stay whole if each goes out in a single write; text and line break
  // written separately could interleave.
  const std::string a = "Tramola: " + std::string(2000, 'a');
  const std::string b = "Tramola: " + std::string(2000, 'b');
  constexpr int kLineas = 100;

  std::string leido;
  // Has to read while the others write: 200 lines of 2010 bytes are 402,000, more than a pipe
  // holds by default, and with nobody reading the writers would block and never be joined.
  std::thread lector([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
      leido.append(buf, static_cast<std::size_t>(n));
  });
  {
    std::thread h1([&] {
      for (int i = 0; i < kLineas; ++i) registro.escribir(a);
    });
    std::thread h2([&] {
      for (int i = 0; i < kLineas; ++i) registro.escribir(b);
    });
    h1.join();
    h2.join();
  }
  ::close(fds[1]);
  // The reader stops when read returns 0, which happens only once the write end is closed. Joining
  // it before that close would wait forever.
  lector.join();
  ::close(fds[0]);

  int deA = 0, deB = 0;
  std::size_t pos = 0;
  while (pos < leido.size()) {
    auto fin = leido.find('\n', pos);
    ASSERT_NE(fin, std::string::npos);
    auto linea = leido.substr(pos, fin - pos);
    if (linea == a) {
      ++deA;
    } else if (linea == b) {
      ++deB;
    } else {
      FAIL() << "mixed line at " << pos;
    }
    pos = fin + 1;
  }
  // The comparison above catches mixed lines; the counts catch lost or repeated ones.
  EXPECT_EQ(deA, kLineas);
  EXPECT_EQ(deB, kLineas);
}

TEST(RelojPosix, AhoraCuentaDesde2001YMonotonicoNoRetrocede) {
  RelojPosix reloj;
  double unix = static_cast<double>(::time(nullptr));
  // 978307200 is the number of seconds from the start of 1970 to the start of 2001, both in UTC.
  // The margin covers the whole seconds of time() and a slow machine.
  EXPECT_NEAR(reloj.ahora(), unix - 978307200.0, 5.0);
  double antes = reloj.monotonico();
  // Two readings this close may be equal, so only going backwards is a failure.
  EXPECT_LE(antes, reloj.monotonico());
}

TEST(PanelAbrirAusente, SinEscritorioElPanelSeCancela) {
  PanelAbrirAusente panel;
  // Needs no desktop: it only has to return.
  panel.activarAplicacion();
  EXPECT_EQ(panel.elegirCarpeta({"Elegir", "¿De qué carpeta?", "/tmp"}), std::nullopt);
}

}  // namespace
}  // namespace tramola::posix
