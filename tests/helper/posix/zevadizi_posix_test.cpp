// The real helper executable on a temporary socket and log, with a pmset stand-in that records
// its arguments; and the application's socket channel against it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "backends/posix/bucle_posix.h"
#include "backends/posix/canal_zevadizi_posix.h"
#include "backends/posix/utiles_posix.h"
#include "helper/posix/ayudante_prueba.h"
#include "lid/protocolo_zevadizi.h"

extern char** environ;

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;
using prueba::Ayudante;
using prueba::conectar;
using prueba::esperar;
using prueba::Lineas;
using prueba::partir;
using prueba::pedir;

TEST(ZevadiziPosix, ArrancaConfiguraYVuelveANormalCuandoSuClienteSeVa) {
  Ayudante a;
  a.arrancar();
  EXPECT_EQ(a.registroSinMarcas(), (Lineas{"normal (arranque)", "zevadizi listo"}));
  // "2026-03-01T14:05:09Z normal (arranque)": a UTC time in whole seconds, then the text.
  const std::string primera = a.leer(a.registro()).substr(0, 21);
  EXPECT_EQ(primera.size(), 21u);
  for (std::size_t i = 0; i < primera.size(); ++i) {
    const char forma = std::string_view("0000-00-00T00:00:00Z ")[i];
    EXPECT_TRUE(forma == '0' ? std::isdigit(static_cast<unsigned char>(primera[i])) != 0
                             : primera[i] == forma)
        << primera;
  }
  EXPECT_EQ(a.pmsets(), Lineas{"-a disablesleep 0"});
  struct stat st {};
  ASSERT_EQ(::stat(a.registro().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  int primero = conectar(a.socket());
  ASSERT_GE(primero, 0);
  auto linea = leerLineaEstado(pedir(primero, "configurar 1 15 60 20\n"));
  ASSERT_TRUE(linea);
  EXPECT_EQ(linea->accion, AccionTapa::despierta);
  EXPECT_TRUE(linea->activo);
  EXPECT_EQ(a.pmsets(), (Lineas{"-a disablesleep 0", "-a disablesleep 1"}));
  EXPECT_EQ(a.registroSinMarcas().back(), "despierta (tapa abierta, enchufada, sin uso 0 s)");

  // The same request again: nothing runs, nothing is written.
  EXPECT_TRUE(leerLineaEstado(pedir(primero, "configurar 1 15 60 20\n")));
  EXPECT_EQ(a.pmsets().size(), 2u);
  EXPECT_EQ(a.registroSinMarcas().size(), 3u);

  // A second client replaces the first, whose close then changes nothing.
  int segundo = conectar(a.socket());
  auto estado = leerLineaEstado(pedir(segundo, "estado\n"));
  ASSERT_TRUE(estado);
  EXPECT_TRUE(estado->activo);
  EXPECT_EQ(pedir(primero, "estado\n"), "<cerrada>");
  ::close(primero);
  EXPECT_TRUE(leerLineaEstado(pedir(segundo, "estado\n")));
  EXPECT_EQ(a.registroSinMarcas().size(), 3u);

  ::close(segundo);
  ASSERT_TRUE(esperar([&] { return a.registroSinMarcas().size() == 4; }));
  EXPECT_EQ(a.registroSinMarcas().back(), "normal (Tramola se desconectó)");
  EXPECT_EQ(a.pmsets().back(), "-a disablesleep 0");
}

TEST(ZevadiziPosix, UnPedidoMalFormadoCierraSoloEsaConexionSinTocarLaConfiguracion) {
  Ayudante a;
  a.arrancar();
  const std::string malos[] = {"configurar 1 15 60\n", "configurar 1 5 5 5\r\n",
                               std::string(300, 'e'), "estado\nconfigurar 1 x 0 0\n"};
  for (const auto& malo : malos) {
    int fd = conectar(a.socket());
    auto r = pedir(fd, malo);
    if (malo.starts_with("estado\n")) {
      EXPECT_TRUE(leerLineaEstado(r)) << r;
      r = pedir(fd, "");
    }
    EXPECT_EQ(r, "<cerrada>") << malo;
    ::close(fd);
  }
  int fd = conectar(a.socket());
  auto estado = leerLineaEstado(pedir(fd, "estado\n"));
  ASSERT_TRUE(estado);
  EXPECT_FALSE(estado->activo);
  EXPECT_EQ(estado->bateriaMin, 15);
  EXPECT_EQ(estado->enchufeMin, 60);
  EXPECT_EQ(estado->corte, 20);
  ::close(fd);
  EXPECT_EQ(a.pmsets().size(), 1u);
}

TEST(ZevadiziPosix, UnParDeOtroUsuarioOQueNoEjecutaLaAplicacionSeRechazaAntesDeResponder) {
  if (::geteuid() != 0) GTEST_SKIP() << "hace falta ser root para conectarse como otro usuario";
  Ayudante a({"--permitir-uid", "12345"});
  a.arrancar();
  pid_t hijo = ::fork();
  if (hijo == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = conectar(a.socket());
    if (fd < 0) ::_exit(2);
    ::_exit(pedir(fd, "configurar 1 0 0 0\n") == "<cerrada>" ? 0 : 1);
  }
  int estado = -1;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: respondió; 2: no se pudo conectar; 3: setuid";
  EXPECT_NE(a.leer(a.errores()).find("conexión rechazada: el usuario 65534 no está permitido"),
            std::string::npos)
      << a.leer(a.errores());
  EXPECT_EQ(a.pmsets().size(), 1u);

  // Root itself is refused when it does not run the application's file.
  Ayudante otro({"--aplicacion", "/bin/true"});
  otro.arrancar();
  int fd = conectar(otro.socket());
  EXPECT_EQ(pedir(fd, "estado\n"), "<cerrada>");
  ::close(fd);
  EXPECT_TRUE(esperar([&] {
    return otro.leer(otro.errores()).find("el cliente no ejecuta /bin/true") != std::string::npos;
  })) << otro.leer(otro.errores());

  // And let in when it does.
  Ayudante mismo({"--aplicacion", fs::read_symlink("/proc/self/exe").string()});
  mismo.arrancar();
  fd = conectar(mismo.socket());
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
}

TEST(ZevadiziPosix, UnEnlacePlantadoEnElRegistroNoSeSigue) {
  Ayudante a;
  std::string objetivo = a.tmp.ruta() + "/objetivo";
  prueba::escribirArchivo(objetivo, "intacto\n");
  fs::create_symlink(objetivo, a.registro());
  a.arrancar(false);
  int fd = conectar(a.socket());
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "configurar 1 15 60 20\n")));
  ::close(fd);
  EXPECT_EQ(a.pmsets(), (Lineas{"-a disablesleep 0", "-a disablesleep 1"}));
  EXPECT_TRUE(fs::is_symlink(a.registro()));
  EXPECT_EQ(prueba::leerArchivo(objetivo), "intacto\n");
}

TEST(ZevadiziPosix, ElCanalDeLaAplicacionConfiguraYSeEnteraDelCierre) {
  Ayudante a;
  a.arrancar();
  BuclePosix bucle;
  CanalZevadiziPosix canal(bucle, a.socket());
  ServicioZevadiziPosix servicio(canal);
  EXPECT_EQ(servicio.estadoAyudante(), EstadoServicio::habilitado);

  int cierres = 0;
  std::vector<std::string> respuestas, errores;
  auto conexion = canal.conectar([&] { ++cierres; });
  auto proxy = conexion->proxy([&](const Error& e) { errores.push_back(e.descripcion); });
  ASSERT_TRUE(proxy);
  proxy->configurar(true, 5, 0, 150, [&](std::string l) { respuestas.push_back(l); });
  proxy->estado([&](std::string l) { respuestas.push_back(l); });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return respuestas.size() == 2; }, 5));
  EXPECT_TRUE(respuestas[0].ends_with(" bateriaMin=5 enchufeMin=0 corte=90")) << respuestas[0];
  EXPECT_TRUE(respuestas[1].starts_with("activo=true accion=despierta ")) << respuestas[1];
  EXPECT_EQ(servicio.estadoAyudante(), EstadoServicio::habilitado);
  EXPECT_EQ(a.registroSinMarcas().size(), 3u);  // the question did not replace the client

  // The helper goes away: the connection says it closed, and a later message fails.
  a.detener();
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return cierres == 1; }, 5));
  EXPECT_TRUE(errores.empty());
  proxy->estado([&](std::string l) { respuestas.push_back(l); });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return errores.size() == 1; }, 5));
  EXPECT_EQ(errores, Lineas{"la conexión con el ayudante se cerró"});
  EXPECT_EQ(respuestas.size(), 2u);

  // A helper that is not there: not found, a message fails, and registering says how to install.
  fs::remove(a.socket());
  EXPECT_EQ(servicio.estadoAyudante(), EstadoServicio::noEncontrado);
  auto otra = canal.conectar([&] { ++cierres; });
  otra->proxy([&](const Error& e) { errores.push_back(e.descripcion); })->estado([](auto) {});
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return cierres == 2; }, 5));
  EXPECT_EQ(errores.back(), "no hay ningún ayudante escuchando en " + a.socket());
  auto error = servicio.registrarAyudante();
  ASSERT_TRUE(error);
  EXPECT_NE(error->descripcion.find("systemctl enable"), std::string::npos);
}

// Standard output and exit status of the helper run with `args`, through the shell for brevity
// (the arguments here are fixed).
std::pair<std::string, int> correr(const std::string& args) {
  std::string comando = std::string(TRAMOLA_ZEVADIZI_BIN) + " " + args + " 2>&1";
  FILE* f = ::popen(comando.c_str(), "r");
  std::string salida;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) salida.append(buf, n);
  int estado = ::pclose(f);
  return {salida, WIFEXITED(estado) ? WEXITSTATUS(estado) : -1};
}

TEST(ZevadiziPosix, LaAyudaNombraCadaOpcionYElMalUsoSaleConDos) {
  auto [ayuda, estado] = correr("--help");
  EXPECT_EQ(estado, 0);
  for (const char* opcion : {"--socket", "--permitir-uid", "--permitir-grupo", "--aplicacion",
                             "--registro", "--pmset", "--tapas", "--fuentes", "--help"}) {
    EXPECT_NE(ayuda.find(opcion), std::string::npos) << opcion;
  }
  for (const char* malo :
       {"--volar", "--socket", "--aplicacion relativa", "--permitir-uid nadie-con-este-nombre"}) {
    auto [salida, codigo] = correr(malo);
    EXPECT_EQ(codigo, 2) << malo;
    EXPECT_TRUE(salida.starts_with("tramola-zevadizi: ")) << salida;
  }
}

// A listening socket at `ruta`, or -1.
int escucharEn(const std::string& ruta) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  std::snprintf(dir.sun_path, sizeof dir.sun_path, "%s", ruta.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ZevadiziPosix, AtiendeElSocketQueLePasaSystemd) {
  Ayudante a;
  std::string ruta = a.tmp.ruta() + "/activado.sock";
  int escucha = escucharEn(ruta);
  ASSERT_GE(escucha, 0);
  // As systemd hands it over: descriptor 3, with LISTEN_PID naming the helper's own process.
  std::vector<std::string> args = {"/bin/sh",
                                   "-c",
                                   "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"",
                                   TRAMOLA_ZEVADIZI_BIN,
                                   "--registro",
                                   a.registro(),
                                   "--pmset",
                                   a.pmset()};
  std::vector<char*> argv;
  for (auto& x : args) argv.push_back(x.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, escucha, 3);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&acciones);
  ::close(escucha);
  EXPECT_TRUE(esperar([&] { return a.registroSinMarcas().size() >= 2; }));
  int fd = conectar(ruta);
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

TEST(ZevadiziPosix, ElCanalFallaLoQueEsperabaRespuestaSiLaConexionSeCorta) {
  prueba::CarpetaTemporal tmp;
  std::string ruta = tmp.ruta() + "/s";
  int escucha = escucharEn(ruta);
  ASSERT_GE(escucha, 0);

  BuclePosix bucle;
  CanalZevadiziPosix canal(bucle, ruta);
  int cierres = 0;
  std::vector<std::string> errores;
  auto conexion = canal.conectar([&] { ++cierres; });
  auto proxy = conexion->proxy([&](const Error& e) { errores.push_back(e.descripcion); });
  proxy->estado([](auto) { ADD_FAILURE() << "no hubo respuesta"; });
  proxy->estado([](auto) { ADD_FAILURE() << "no hubo respuesta"; });
  // A peer that reads the requests and hangs up without answering.
  int par = ::accept(escucha, nullptr, nullptr);
  ASSERT_GE(par, 0);
  EXPECT_EQ(pedir(par, ""), "estado");
  ::close(par);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return cierres == 1; }, 5));
  EXPECT_EQ(errores, Lineas(2, "el ayudante cerró la conexión"));
  ::close(escucha);
}

}  // namespace
}  // namespace tramola::posix
