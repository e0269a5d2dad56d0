/*
 * Runs the `tramola` and `tramola-sim` commands and checks what a user or script sees: exit
 * status, output and error lines. Most tests call the command functions in-process with string
 * streams in place of the standard ones; one spawns the built executables, because only a real
 * process has a real standard output. The fixture points the configuration at a temporary folder
 * and stores one setting before each test. The tests mostly loop over tables of cases, with
 * SCOPED_TRACE naming the arguments of the one that fails.
 */
#include "main/comandos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <streambuf>

#include "backends/posix/utiles_posix.h"
#include "main/comando_escenario.h"

extern char** environ;

namespace tramola {
namespace {

// Standard output on a full disk: nothing written gets through.
class SalidaLlena final : public std::streambuf {
 protected:
  // Either refusal, eof here or a count of 0 below, makes the std::ostream on top set badbit,
  // which is how a command can learn that its output was lost.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Whether `linea` starts one of the lines of `texto`.
bool empiezaLinea(const std::string& texto, const std::string& linea) {
  // The first line has no newline before it, so it is checked apart. A `linea` that itself ends in
  // "\n" must match the whole line.
  return texto.starts_with(linea) ||
         texto.find(std::string("\n").append(linea)) != std::string::npos;
}

struct Resultado {
  int estado;
  std::string out;
  std::string err;
};

enum class Programa { tramola, tramolaSim };

class ComandosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored through the command itself, so that the later `defaults read zonaBrillo` cases have a
    // value to print.
    ASSERT_EQ(correr(Programa::tramola, {"defaults", "write", "zonaBrillo", "0.25"}).estado, 0);
  }

  // Only `tramola` is handed the demo scenario apart from its arguments; `tramola-sim` gets a
  // scenario just when a case lists it in `args`.
  static int ejecutar(Programa p, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
    return p == Programa::tramola ? ejecutarTramola(args, out, err, TRAMOLA_DEMO)
                                  : ejecutarTramolaSim(args, out, err);
  }
  static Resultado correr(Programa p, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int estado = ejecutar(p, args, out, err);
    return {estado, out.str(), err.str()};
  }

  // Must stay declared before `xdg`, whose initializer calls `tmp.ruta()`. Members are destroyed
  // in reverse, so the folder also outlives the variable that names it.
  posix::prueba::CarpetaTemporal tmp;
  posix::prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
  // Never the real desktop of whoever runs the tests: `tramola` would run there until stopped.
  posix::prueba::VariableEntorno sinPantalla{"DISPLAY", std::nullopt};
  posix::prueba::VariableEntorno sinWayland{"WAYLAND_DISPLAY", std::nullopt};
};

struct CasoSalida {
  Programa programa;
  std::vector<std::string> args;
  std::string nombre;  // how the command names itself in messages
};

// The empty argument list expects "tramola demo": with no subcommand, the demo is what runs and
// what signs the message.
const CasoSalida kCasosSalida[] = {
    {Programa::tramola, {"--help"}, "tramola"},
    {Programa::tramola, {}, "tramola demo"},
    {Programa::tramola, {"demo", "--json"}, "tramola demo"},
    {Programa::tramola, {"defaults", "read", "zonaBrillo"}, "tramola defaults"},
    {Programa::tramola, {"defaults", "write", "--help"}, "tramola defaults"},
    {Programa::tramolaSim, {TRAMOLA_DEMO}, "tramola-sim"},
    {Programa::tramolaSim, {"--help"}, "tramola-sim"},
};

TEST_F(ComandosTest, UnaSalidaQueNoSePuedeEscribirEsUnErrorDeUnaLinea) {
  for (const auto& c : kCasosSalida) {
    SCOPED_TRACE(c.nombre + " " + ::testing::PrintToString(c.args));
    SalidaLlena lleno;
    std::ostream out(&lleno);
    std::ostringstream err;
    EXPECT_EQ(ejecutar(c.programa, c.args, out, err), 1);
    std::string linea = c.nombre + ": no se pudo escribir la salida estándar\n";
    // Both checks are needed: "tramola-sim: tramola demo: no se pudo…" would end with the demo's
    // message, yet not start a line with it.
    EXPECT_TRUE(err.str().ends_with(linea) && empiezaLinea(err.str(), linea)) << err.str();
  }
}

// The same through the executables' real standard output, pointed at a full device.
TEST_F(ComandosTest, LosEjecutablesSalenConUnoSiLaSalidaEstandarEstaLlena) {
  struct Caso {
    std::vector<std::string> argv;
    std::string nombre;
  };
  const Caso casos[] = {
      {{TRAMOLA_SIM_BIN, TRAMOLA_DEMO}, "tramola-sim"},
      {{TRAMOLA_BIN, "demo"}, "tramola demo"},
      {{TRAMOLA_BIN, "defaults", "read", "zonaBrillo"}, "tramola defaults"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    std::string errores = tmp.ruta() + "/errores";
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    // Writes to /dev/full fail with ENOSPC, as on a disk with no space left.
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/full", O_WRONLY, 0);
    // All cases share this file; O_TRUNC drops the previous one's errors.
    posix_spawn_file_actions_addopen(&acciones, 2, errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers. They point into the strings of `c.argv`, which outlive
    // the call, and the list must end in a null pointer.
    for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // `environ` passes on this process's current environment. The path is used as given, without a
    // PATH search.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&acciones);
    int estado = 0;
    // Waiting comes before reading `errores`, which is complete only once the child has ended.
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 1);
    EXPECT_TRUE(posix::prueba::leerArchivo(errores)->ends_with(
        c.nombre + ": no se pudo escribir la salida estándar\n"))
        << *posix::prueba::leerArchivo(errores);
  }
}

TEST_F(ComandosTest, LaDemoNombraSusErroresComoTramolaDemo) {
  std::string malo = tmp.ruta() + "/malo.json";
  // Well-formed JSON with an unusable value, so the error must name the field `inicio` rather than
  // a syntax problem.
  posix::prueba::escribirArchivo(malo, R"({"inicio": "nunca"})");
  struct Caso {
    std::vector<std::string> args;
    int estado;
    std::string error;
  };
  // Status 2 means the arguments or the scenario's content were rejected, 1 that the file could
  // not be read, a folder included. Texts ending in ": " leave the reason after them open.
  const Caso casos[] = {
      {{"demo", "--nada"}, 2, "tramola demo: opción desconocida \"--nada\""},
      {{"demo", "a.json", "b.json"}, 2, "tramola demo: un solo escenario por vez\n"},
      {{"demo", "/no/existe.json"}, 1, "tramola demo: no se pudo leer /no/existe.json: "},
      {{"demo", tmp.ruta()}, 1, "tramola demo: no se pudo leer " + tmp.ruta() + ": "},
      {{"demo", malo}, 2, "tramola demo: inicio: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = correr(Programa::tramola, c.args);
    EXPECT_EQ(r.estado, c.estado);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(empiezaLinea(r.err, c.error)) << r.err;
    EXPECT_EQ(r.err.find("tramola-sim"), std::string::npos) << r.err;
  }
}

TEST_F(ComandosTest, TramolaSimRechazaElMalUsoConElUso) {
  // In the third case `accion` is a valid type and `acciones` is not: one bad name rejects the
  // whole list.
  const std::vector<std::string> casos[] = {
      {},
      {"--solo"},
      {"--solo=accion,acciones", TRAMOLA_DEMO},
      {"-x", TRAMOLA_DEMO},
      {TRAMOLA_DEMO, TRAMOLA_DEMO},
  };
  for (const auto& args : casos) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = correr(Programa::tramolaSim, args);
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("tramola-sim: ")) << r.err;
    // The leading newline requires the usage to start a line of its own, after the error.
    EXPECT_NE(r.err.find("\nUso: tramola-sim"), std::string::npos) << r.err;
  }
}

// The demonstration is told as a story; the lines themselves are one flag away.
TEST_F(ComandosTest, LaDemoCuentaUnaHistoriaYLasLineasQuedanAUnaBandera) {
  struct Caso {
    Programa programa;
    std::vector<std::string> args;
    std::string tiene;
    std::string noTiene;
  };
  const std::string titulo = "Gestos en el trackpad\n";
  const std::string historia = "→ click del medio";
  // Each case pairs a text that must appear with one from the other style that must not, so
  // printing story and lines together would fail.
  const Caso casos[] = {
      {Programa::tramola, {}, titulo, "mascara"},
      {Programa::tramola, {"demo"}, titulo, "mascara"},
      {Programa::tramola, {"demo", "--detalle"}, "mascara=0xe0404406", historia},
      {Programa::tramola, {"demo", "--json"}, R"("que":"tap")", historia},
      {Programa::tramola,
       {"demo", "--solo", "accion"},
       "accion           clickMedioSintetico {}",
       "mascara"},
      {Programa::tramolaSim, {TRAMOLA_DEMO}, R"("que":"tap")", historia},
      {Programa::tramolaSim, {"--relato", TRAMOLA_DEMO}, titulo, "mascara"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = correr(c.programa, c.args);
    ASSERT_EQ(r.estado, 0) << r.err;
    // Shows at most the first 2000 characters on failure, since a transcript can be long.
    EXPECT_NE(r.out.find(c.tiene), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find(c.noTiene), std::string::npos) << r.out.substr(0, 2000);
  }
}

TEST_F(ComandosTest, SoloLimitaLaTranscripcionALosTiposPedidos) {
  auto r = correr(Programa::tramolaSim, {"--solo", "dock,accion", TRAMOLA_DEMO});
  ASSERT_EQ(r.estado, 0) << r.err;
  std::istringstream lineas(r.out);
  int n = 0;
  for (std::string l; std::getline(lineas, l); ++n) {
    EXPECT_TRUE(l.find(R"("que":"dock")") != std::string::npos ||
                l.find(R"("que":"accion")") != std::string::npos)
        << l;
  }
  // Without this, an empty transcript would pass, as the loop would have checked nothing.
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tramola
