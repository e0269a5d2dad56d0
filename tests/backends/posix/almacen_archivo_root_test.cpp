// Root working on a user's settings (`sudo tramola defaults …` with the user's HOME): whatever the
// user planted in their own folder, root's store must do no more there than the user could.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/archivo_atomico.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "backends/posix/rutas_xdg.h"
#include "backends/posix/utiles_posix.h"
#include "main/comando_defaults.h"

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;

using prueba::escribirArchivo;
using prueba::leerArchivo;
using prueba::RegistroMemoria;

// Scratch ids no account of this machine is expected to have.
constexpr uid_t kUsuario = 61234;
constexpr gid_t kGrupoUsuario = 61234;
constexpr uid_t kOtroUsuario = 61235;

// Runs `accion` in a child process that is `uid` alone, as the user would run it. Whether it went
// through.
bool comoUsuario(uid_t uid, const std::function<void()>& accion) {
  pid_t hijo = ::fork();
  if (hijo < 0) return false;
  if (hijo == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    try {
      accion();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// Everything under a folder but one subfolder: names, owners, modes, contents and link targets.
std::map<std::string, std::string> fotoDe(const std::string& raiz, const std::string& salvo) {
  std::map<std::string, std::string> r;
  for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator();
       ++it) {
    const auto ruta = it->path().string();
    if (ruta == salvo) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(ruta.c_str(), &st);
    std::ostringstream d;
    d << st.st_uid << ":" << st.st_gid << " " << std::oct << st.st_mode << " ";
    if (S_ISLNK(st.st_mode)) d << "-> " << fs::read_symlink(ruta).string();
    if (S_ISREG(st.st_mode)) d << leerArchivo(ruta).value_or("?");
    r[ruta] = d.str();
  }
  return r;
}

// The ids and groups this thread acts with, as the kernel reports them.
std::string credencialesDelHilo() {
  auto estado = leerArchivo("/proc/thread-self/status").value_or("");
  std::string r;
  std::istringstream lineas(estado);
  for (std::string l; std::getline(lineas, l);) {
    if (l.starts_with("Uid:") || l.starts_with("Gid:") || l.starts_with("Groups:")) r += l + "\n";
  }
  return r;
}

class AlmacenComoRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act for a user who owns the folder";
    // The user must reach their home through the scratch folder.
    ASSERT_EQ(::chmod(tmp.ruta().c_str(), 0755), 0);
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), kUsuario, kGrupoUsuario), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    reponer();
    credencialesAntes = credencialesDelHilo();
  }
  // The files outside the user's home as they were, and nothing in the home.
  void reponer() {
    for (const auto& c : {config, sistema, compartida}) fs::remove_all(c);
    fs::create_directories(sistema);
    ASSERT_EQ(::chmod(sistema.c_str(), 0755), 0);
    crear(sistema + "/secreto", "raiz:$6$sal$hash:19000:0:99999:7:::\n", 0, 0600);
    crear(sistema + "/publico", "root:x:0:0:root:/root:/bin/bash\n", 0, 0644);
    crear(sistema + "/ajustes.json", "{\"deRoot\": 1}\n", 0, 0644);
    crear(sistema + "/deGrupo", "solo el grupo de root\n", 0, 0040);
    // A folder every user may write in, with a file of someone else's.
    fs::create_directories(compartida);
    ASSERT_EQ(::chmod(compartida.c_str(), 0777), 0);
    crear(compartida + "/ajeno.json", "no es JSON\n", kOtroUsuario, 0644);
    antes = fotoDe(tmp.ruta(), home);
  }
  void crear(const std::string& ruta, const std::string& texto, uid_t dueno, mode_t modo) {
    escribirArchivo(ruta, texto);
    ASSERT_EQ(::chown(ruta.c_str(), dueno, dueno), 0);
    ASSERT_EQ(::chmod(ruta.c_str(), modo), 0);
  }
  // What the user plants in their settings folder, made by the user.
  void plantar(const std::function<void()>& accion) { ASSERT_TRUE(comoUsuario(kUsuario, accion)); }
  struct Salida {
    int estado;
    std::string err;
  };
  Salida defaults(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int estado = ejecutarComandoDefaults(args, out, err);
    return {estado, err.str()};
  }
  // Nothing outside the user's home changed, and this thread is root again in full.
  void comprobarIntactos() {
    EXPECT_EQ(fotoDe(tmp.ruta(), home), antes);
    EXPECT_EQ(credencialesDelHilo(), credencialesAntes);
  }

  prueba::CarpetaTemporal tmp;
  std::string home = tmp.ruta() + "/home";
  std::string sistema = tmp.ruta() + "/sistema";
  std::string compartida = tmp.ruta() + "/compartida";
  prueba::VariableEntorno varHome{"HOME", home};
  prueba::VariableEntorno varXdg{"XDG_CONFIG_HOME", std::nullopt};
  std::string config = home + "/.config";
  std::string carpeta = config + "/tramola";
  std::string ruta = carpeta + "/com.quorvane.Tramola.json";
  std::map<std::string, std::string> antes;
  std::string credencialesAntes;
};

TEST_F(AlmacenComoRootTest, LoQueElUsuarioPlantaNoLlevaARootFueraDeSuCarpeta) {
  struct Caso {
    std::string nombre;
    std::string enlace;   // where the user plants the link
    std::string destino;  // where it leads
    std::string error;    // in what `write` says
  };
  const Caso casos[] = {
      {"cerrojo a un archivo del sistema", ruta + ".lock", sistema + "/secreto",
       "es un enlace simbólico"},
      {"cerrojo a la nada", ruta + ".lock", sistema + "/nuevo", "es un enlace simbólico"},
      {"ajustes a un archivo del sistema que no es JSON", ruta, sistema + "/publico",
       "no se pudo leer ni apartar"},
      {"ajustes a un archivo que solo root lee", ruta, sistema + "/secreto", "Permission denied"},
      {"ajustes a un JSON del sistema", ruta, sistema + "/ajustes.json", "Permission denied"},
      {"ajustes a la nada en una carpeta del sistema", ruta, sistema + "/nuevo.json",
       "Permission denied"},
      {"ajustes a un archivo ajeno en una carpeta de todos", ruta, compartida + "/ajeno.json",
       "no se pudo leer ni apartar"},
      {"carpeta de ajustes a una del sistema", carpeta, sistema, "Permission denied"},
      {".config a una carpeta del sistema", config, sistema, "Permission denied"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    reponer();
    plantar([&] {
      fs::create_directories(carpetaDe(c.enlace));
      fs::create_symlink(c.destino, c.enlace);
    });
    defaults({"read", "gestoBrillo"});
    auto w = defaults({"write", "gestoBrillo", "false"});
    EXPECT_EQ(w.estado, 1);
    EXPECT_NE(w.err.find(c.error), std::string::npos) << w.err;
    comprobarIntactos();
  }
}

TEST_F(AlmacenComoRootTest, UnEnlaceQueElUsuarioCambiaMientrasSeVigilaNoLlevaARootAfuera) {
  plantar([&] { fs::create_directories(carpeta); });
  NotificacionesPosix notificaciones;
  RegistroMemoria registro;
  BuclePosix bucle;
  AlmacenArchivo almacen(ruta, notificaciones, registro);
  almacen.vigilar(bucle);
  almacen.escribir("gestoBrillo", false);
  ASSERT_TRUE(almacen.ultimoGuardadoCorrecto());

  // Put in place at once, as `ln -sf` does.
  plantar([&] {
    fs::create_symlink(sistema + "/publico", ruta + ".nuevo");
    fs::rename(ruta + ".nuevo", ruta);
  });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !registro.lineas.empty(); }, 5.0));
  EXPECT_NE(registro.lineas[0].find("ni apartar"), std::string::npos) << registro.lineas[0];
  comprobarIntactos();
}

bool sePuedeLeer(const std::string& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

TEST_F(AlmacenComoRootTest, LosDerechosDelUsuarioSonSoloDeEsteHiloYVuelvenAlTerminar) {
  plantar([&] { fs::create_directories(carpeta); });
  // Root in root's group as well, which the user is not in.
  std::vector<gid_t> grupos(static_cast<std::size_t>(::getgroups(0, nullptr)));
  ASSERT_EQ(::getgroups(static_cast<int>(grupos.size()), grupos.data()),
            static_cast<int>(grupos.size()));
  const gid_t kGrupoRoot = 0;
  ASSERT_EQ(::setgroups(1, &kGrupoRoot), 0);
  struct Reponer {
    std::vector<gid_t>& grupos;
    ~Reponer() { ::setgroups(grupos.size(), grupos.data()); }
  } reponerGrupos{grupos};
  credencialesAntes = credencialesDelHilo();
  const auto secreto = sistema + "/secreto";
  const auto deGrupo = sistema + "/deGrupo";
  std::promise<void> cambiado;
  std::promise<std::string> delOtro;
  // Started before the switch: a thread started during it would begin with the user's rights.
  std::thread otro([&] {
    cambiado.get_future().wait();
    delOtro.set_value(credencialesDelHilo());
  });
  {
    DerechosDelDueno derechos(ruta);
    EXPECT_EQ(derechos.error(), 0);
    EXPECT_EQ(usuarioDeLosArchivos(), kUsuario);
    EXPECT_FALSE(sePuedeLeer(secreto));
    EXPECT_FALSE(sePuedeLeer(deGrupo));  // root's groups are left behind too
    {
      // Inside another: nothing to switch, and nothing to give back at its end.
      DerechosDelDueno dentro(ruta);
      EXPECT_EQ(dentro.error(), 0);
    }
    EXPECT_EQ(usuarioDeLosArchivos(), kUsuario);
    EXPECT_FALSE(sePuedeLeer(secreto));
    cambiado.set_value();
    EXPECT_EQ(delOtro.get_future().get(), credencialesAntes);
  }
  otro.join();
  EXPECT_TRUE(sePuedeLeer(secreto));
  EXPECT_TRUE(sePuedeLeer(deGrupo));
  comprobarIntactos();
}

TEST_F(AlmacenComoRootTest, UnUsuarioQueLaBaseNoConoceNoSeQuedaConElGrupoDeRoot) {
  // A home root made and gave away by its uid alone keeps root's group.
  ASSERT_EQ(::chown(home.c_str(), kUsuario, 0), 0);
  {
    DerechosDelDueno derechos(ruta);
    EXPECT_EQ(derechos.error(), 0);
    EXPECT_EQ(usuarioDeLosArchivos(), kUsuario);
    EXPECT_FALSE(sePuedeLeer(sistema + "/deGrupo"));
  }
  comprobarIntactos();
}

}  // namespace
}  // namespace tramola::posix
