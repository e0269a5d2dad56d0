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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "backends/posix/bucle_posix.h"
#include "backends/posix/canal_zevadizi_posix.h"
#include "backends/posix/utiles_posix.h"
#include "helper/posix/zevadizi_prueba.h"
#include "lid/protocolo_zevadizi.h"

extern char** environ;

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;
using prueba::conectar;
using prueba::esperar;
using prueba::Lineas;
using prueba::partir;
using prueba::pedir;
using prueba::ZevadiziPrueba;

// One helper lives through the whole test, so the counts are running totals: 2 log lines and 1
// power command after the start, 3 and 2 once configured, and a fourth line when the last client
// leaves.
TEST(ZevadiziPosix, ArrancaConfiguraYVuelveANormalCuandoSuClienteSeVa) {
  ZevadiziPrueba a;
  a.arrancar();
  EXPECT_EQ(a.registroSinMarcas(), (Lineas{"normal (arranque)", "zevadizi listo"}));
  // "2026-03-01T14:05:09Z normal (arranque)": a UTC time in whole seconds, then the text.
  const std::string primera = a.leer(a.registro()).substr(0, 21);
  EXPECT_EQ(primera.size(), 21u);
  // The shape has 20 characters of time and a space, 21 in all, and substr gives no more than
  // that, so the index stays inside it. A '0' in the shape stands for any digit; every other
  // character must match exactly.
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
  // The replaced connection may fail on the send or read the end of the stream; pedir gives the
  // same text for both.
  EXPECT_EQ(pedir(primero, "estado\n"), "<cerrada>");
  ::close(primero);
  EXPECT_TRUE(leerLineaEstado(pedir(segundo, "estado\n")));
  EXPECT_EQ(a.registroSinMarcas().size(), 3u);

  ::close(segundo);
  // The helper notices the close in its own time, so the fourth line is waited for. The last power
  // command is then read with no wait of its own, which relies on the command being run before its
  // line is logged.
  ASSERT_TRUE(esperar([&] { return a.registroSinMarcas().size() == 4; }));
  EXPECT_EQ(a.registroSinMarcas().back(), "normal (Tramola se desconectó)");
  EXPECT_EQ(a.pmsets().back(), "-a disablesleep 0");
}

TEST(ZevadiziPosix, UnPedidoMalFormadoCierraSoloEsaConexionSinTocarLaConfiguracion) {
  ZevadiziPrueba a;
  a.arrancar();
  // In order: three numbers where four are needed, a carriage return before the line feed, 300
  // bytes with no line feed at all, and a good request followed by a bad one in the same write.
  const std::string malos[] = {"configurar 1 15 60\n", "configurar 1 5 5 5\r\n",
                               std::string(300, 'e'), "estado\nconfigurar 1 x 0 0\n"};
  for (const auto& malo : malos) {
    int fd = conectar(a.socket());
    auto r = pedir(fd, malo);
    // The good request must still be answered before the close. pedir stops at the first line
    // feed, so a second call that sends nothing reads what comes after that answer.
    if (malo.starts_with("estado\n")) {
      EXPECT_TRUE(leerLineaEstado(r)) << r;
      r = pedir(fd, "");
    }
    // The whole text is compared, so not even part of an answer may come before the close.
    EXPECT_EQ(r, "<cerrada>") << malo;
    ::close(fd);
  }
  // A new connection sees the values the helper started with, 15, 60 and 20, and not active. The
  // single power command counted below is the one from the start.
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
  ZevadiziPrueba a({"--permitir-uid", "12345"});
  a.arrancar();
  pid_t hijo = ::fork();
  // The child leaves through _exit on every path. Returning from the test would run the destructor
  // of its copy of `a`, which would stop the helper the parent is still using.
  if (hijo == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = conectar(a.socket());
    if (fd < 0) ::_exit(2);
    ::_exit(pedir(fd, "configurar 1 0 0 0\n") == "<cerrada>" ? 0 : 1);
  }
  int estado = -1;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: respondió; 2: no se pudo conectar; 3: setuid";
  // The refusal is logged after the connection is closed: wait for the line.
  EXPECT_TRUE(esperar([&] {
    return a.leer(a.errores()).find("conexión rechazada: el usuario 65534 no está permitido") !=
           std::string::npos;
  })) << a.leer(a.errores());
  // Only the command from the start: the refused "configurar 1 0 0 0" never reached the power
  // settings.
  EXPECT_EQ(a.pmsets().size(), 1u);

  // Root itself is refused when it does not run the application's file.
  ZevadiziPrueba otro({"--aplicacion", "/bin/true"});
  otro.arrancar();
  int fd = conectar(otro.socket());
  EXPECT_EQ(pedir(fd, "estado\n"), "<cerrada>");
  ::close(fd);
  EXPECT_TRUE(esperar([&] {
    return otro.leer(otro.errores()).find("el cliente no ejecuta /bin/true") != std::string::npos;
  })) << otro.leer(otro.errores());

  // And let in when it does.
  ZevadiziPrueba mismo({"--aplicacion", fs::read_symlink("/proc/self/exe").string()});
  // /proc/self/exe leads to this test program, which is also the client that connects, so here the
  // file asked for and the file run are the same.
  mismo.arrancar();
  fd = conectar(mismo.socket());
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
}

// The capabilities the installed service keeps, for setpriv: "-all,+sys_boot,+sys_ptrace".
std::string capacidadesDelServicio() {
  auto unidad = prueba::leerArchivo(TRAMOLA_UNIDAD_ZEVADIZI).value_or("");
  const std::string clave = "\nCapabilityBoundingSet=";
  auto i = unidad.find(clave);
  if (i == std::string::npos) return {};
  std::string r = "-all";
  std::istringstream lista(
      unidad.substr(i + clave.size(), unidad.find('\n', i + 1) - i - clave.size()));
  for (std::string cap; lista >> cap;) {
    std::transform(cap.begin(), cap.end(), cap.begin(), ::tolower);
    r += ",+" + cap.substr(cap.starts_with("cap_") ? 4 : 0);
  }
  return r;
}

// As the service runs it: only the capabilities its unit keeps, no new privileges, other users'
// processes hidden in /proc but to CAP_SYS_PTRACE. A client of another user running the
// application still gets in.
TEST(ZevadiziPosix, ConLasCapacidadesDelServicioAtiendeAUnClienteDeOtroUsuario) {
  if (::geteuid() != 0) GTEST_SKIP() << "hace falta ser root para conectarse como otro usuario";
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "hacen falta setpriv y unshare (util-linux)";
  }
  auto capacidades = capacidadesDelServicio();
  ASSERT_FALSE(capacidades.empty()) << TRAMOLA_UNIDAD_ZEVADIZI;
  ZevadiziPrueba a(
      {"--permitir-uid", "65534", "--aplicacion", fs::read_symlink("/proc/self/exe").string()});
  a.arrancarDentro({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                    "mount -t proc -o hidepid=invisible proc /proc && exec /usr/bin/setpriv "
                    "--bounding-set " +
                        capacidades + " --inh-caps -all --no-new-privs -- \"$0\" \"$@\""});
  pid_t hijo = ::fork();
  if (hijo == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = conectar(a.socket());
    if (fd < 0) ::_exit(2);
    ::_exit(leerLineaEstado(pedir(fd, "estado\n")) ? 0 : 1);
  }
  int estado = -1;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: rechazado; 2: no se pudo conectar; 3: setuid\n"
                                    << a.leer(a.errores());
}

TEST(ZevadiziPosix, UnEnlacePlantadoEnElRegistroNoSeSigue) {
  ZevadiziPrueba a;
  std::string objetivo = a.tmp.ruta() + "/objetivo";
  prueba::escribirArchivo(objetivo, "intacto\n");
  // The link has to be there before the helper starts, since the start already writes to the log.
  fs::create_symlink(objetivo, a.registro());
  // Waits for the power command instead of the log. Reading the log path follows the link and
  // finds the single line "intacto", so waiting for two lines would run out of time.
  a.arrancar(false);
  int fd = conectar(a.socket());
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "configurar 1 15 60 20\n")));
  ::close(fd);
  EXPECT_EQ(a.pmsets(), (Lineas{"-a disablesleep 0", "-a disablesleep 1"}));
  EXPECT_TRUE(fs::is_symlink(a.registro()));
  EXPECT_EQ(prueba::leerArchivo(objetivo), "intacto\n");
}

TEST(ZevadiziPosix, ElCanalDeLaAplicacionConfiguraYSeEnteraDelCierre) {
  ZevadiziPrueba a;
  a.arrancar();
  BuclePosix bucle;
  CanalZevadiziPosix canal(bucle, a.socket());
  ServicioZevadiziPosix servicio(canal);
  EXPECT_EQ(servicio.estadoRegistro(), EstadoServicio::habilitado);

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
  EXPECT_EQ(servicio.estadoRegistro(), EstadoServicio::habilitado);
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
  EXPECT_EQ(servicio.estadoRegistro(), EstadoServicio::noEncontrado);
  auto otra = canal.conectar([&] { ++cierres; });
  otra->proxy([&](const Error& e) { errores.push_back(e.descripcion); })->estado([](auto) {});
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return cierres == 2; }, 5));
  EXPECT_EQ(errores.back(), "no hay ningún ayudante escuchando en " + a.socket());
  auto error = servicio.registrar();
  ASSERT_TRUE(error);
  // It cannot be installed from inside: the error says how.
  EXPECT_NE(error->descripcion.find("sudo apt install"), std::string::npos);
  // Where the machine tells what is missing (installed, but the socket is off), that is said.
  servicio.fijarQueFalta([] { return std::optional<std::string>("su socket no escucha"); });
  EXPECT_EQ(servicio.registrar()->descripcion, "su socket no escucha");
  servicio.fijarQueFalta([] { return std::optional<std::string>(); });
  EXPECT_NE(servicio.registrar()->descripcion.find("sudo apt install"), std::string::npos);
}

// Standard output and exit status of the helper run with `args`, through the shell for brevity
// (the arguments here are fixed).
std::pair<std::string, int> correr(const std::string& args) {
  // Standard error is joined to standard output, because the test of wrong use looks for the
  // message in the same text.
  std::string comando = std::string(TRAMOLA_ZEVADIZI_BIN) + " " + args + " 2>&1";
  FILE* f = ::popen(comando.c_str(), "r");
  std::string salida;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) salida.append(buf, n);
  // The output has been read to its end before this wait, so the helper cannot be stuck writing to
  // a full pipe. A helper ended by a signal gives -1 below.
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
  // An unknown option, an option without its value, a path that is not absolute and a user that
  // does not exist. All give 2, which keeps wrong use apart from the 1 of a helper that finds its
  // socket already served.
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
  // snprintf cuts a path that does not fit in sun_path, and the socket would then be bound under
  // another name, so `ruta` has to be short.
  std::snprintf(dir.sun_path, sizeof dir.sun_path, "%s", ruta.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ZevadiziPosix, AtiendeElSocketQueLePasaSystemd) {
  ZevadiziPrueba a;
  std::string ruta = a.tmp.ruta() + "/activado.sock";
  int escucha = escucharEn(ruta);
  ASSERT_GE(escucha, 0);
  a.arrancarActivado(escucha);
  ::close(escucha);
  // The test's own copy of the listening descriptor is closed by now, so an answer can only come
  // from the copy the helper was given.
  int fd = conectar(ruta);
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
  EXPECT_FALSE(fs::exists(a.socket()));  // --socket is not bound when systemd hands one over
}

// What waits for an answer fails, and the connection closes, when the peer hangs up without
// answering, and when it answers nothing in time: a helper that is stopped (SIGSTOP) or hung
// still takes connections and requests into its socket.
TEST(ZevadiziPosix, ElCanalFallaLoQueEsperabaRespuestaSiLaConexionSeCortaOSeCalla) {
  struct Caso {
    const char* nombre;
    bool cuelga;
    double plazo;
    const char* error;
  };
  const Caso casos[] = {
      {"cuelga", true, CanalZevadiziPosix::kPlazoRespuesta, "el ayudante cerró la conexión"},
      {"se calla", false, 0.2, "el ayudante no respondió en 0.2 s"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    prueba::CarpetaTemporal tmp;
    std::string ruta = tmp.ruta() + "/s";
    int escucha = escucharEn(ruta);
    ASSERT_GE(escucha, 0);

    BuclePosix bucle;
    CanalZevadiziPosix canal(bucle, ruta, c.plazo);
    int cierres = 0;
    std::vector<std::string> errores;
    auto conexion = canal.conectar([&] { ++cierres; });
    auto proxy = conexion->proxy([&](const Error& e) { errores.push_back(e.descripcion); });
    proxy->estado([](auto) { ADD_FAILURE() << "no hubo respuesta"; });
    proxy->estado([](auto) { ADD_FAILURE() << "no hubo respuesta"; });
    int par = ::accept(escucha, nullptr, nullptr);
    ASSERT_GE(par, 0);
    if (c.cuelga) ::close(par);
    ASSERT_TRUE(bucle.ejecutarHasta([&] { return cierres == 1; }, 5));
    EXPECT_EQ(errores, Lineas(2, c.error));
    if (!c.cuelga) {
      // The peer got the requests, then saw the connection go.
      std::string leido;
      char letra;
      while (::recv(par, &letra, 1, 0) == 1) leido += letra;
      EXPECT_EQ(leido, "estado\nestado\n");
      ::close(par);
    }
    ::close(escucha);
  }
}

// Whether process `pid` runs (a zombie, already ended, does not).
bool vivo(pid_t pid) {
  // Once a process has ended and been waited for, its folder in /proc is gone and there is nothing
  // to read.
  auto stat = prueba::leerArchivo("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  // The line reads like "1234 (sleep) S 1 ...". The name may itself contain spaces or a
  // parenthesis, so the last ')' is looked for; the state letter is two places after it, past the
  // space.
  auto fin = stat->rfind(')');
  return fin != std::string::npos && fin + 2 < stat->size() && (*stat)[fin + 2] != 'Z';
}

// The power commands the stand-in received that change the system's sleep.
Lineas cambiosDeReposo(const ZevadiziPrueba& a) {
  Lineas r;
  for (const auto& l : a.pmsets()) {
    if (l.starts_with("-a disablesleep ")) r.push_back(l);
  }
  return r;
}

TEST(ZevadiziPosix, UnaSenalDeFinDevuelveElReposoNormalYLoAnotaAntesDeSalir) {
  struct Caso {
    int senal;
    std::string nombre;
    bool despierta;  // whether its client had it keep the machine awake
  };
  // In the last case the client asks for nothing to be kept awake, so the system is already normal
  // when the signal comes: no second "disablesleep 0" is run and no "normal" line is written.
  const Caso casos[] = {{SIGTERM, "SIGTERM", true},
                        {SIGINT, "SIGINT", true},
                        {SIGHUP, "SIGHUP", true},
                        {SIGTERM, "SIGTERM", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre + (c.despierta ? ", despierta" : ", normal"));
    ZevadiziPrueba a;
    a.arrancar();
    int fd = conectar(a.socket());
    ASSERT_TRUE(leerLineaEstado(
        pedir(fd, c.despierta ? "configurar 1 15 60 20\n" : "configurar 0 15 60 20\n")));
    // The client is still connected when the signal arrives. Closing `fd` first could make the
    // helper go back to normal because its client left, and the reason logged would be another.
    int estado = a.detener(c.senal);
    ::close(fd);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    Lineas esperados = {"-a disablesleep 0"};
    Lineas fin = {"zevadizi detenido (" + c.nombre + ")"};
    if (c.despierta) {
      esperados = {"-a disablesleep 0", "-a disablesleep 1", "-a disablesleep 0"};
      // Goes before the line already in `fin`: the return to normal sleep is logged first, and the
      // stop last.
      fin.insert(fin.begin(), "normal (zevadizi se detiene)");
    }
    EXPECT_EQ(cambiosDeReposo(a), esperados);
    auto lineas = a.registroSinMarcas();
    // Without this check a log shorter than `fin` would put the start of the range below before
    // the first line.
    ASSERT_GE(lineas.size(), fin.size());
    EXPECT_EQ(Lineas(lineas.end() - static_cast<long>(fin.size()), lineas.end()), fin);
  }
}

TEST(ZevadiziPosix, UnSegundoZevadiziNoTocaUnSocketAtendido) {
  enum class Quien { zevadiziAMano, zevadiziDeSystemd, socketDeSystemd };
  struct Caso {
    const char* nombre;
    Quien quien;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"otro ayudante arrancado a mano", Quien::zevadiziAMano, "otro tramola-zevadizi ya atiende"},
      {"otro ayudante arrancado por systemd", Quien::zevadiziDeSystemd,
       "otro tramola-zevadizi ya atiende"},
      // systemd listens, its helper not started yet.
      {"el socket de systemd solo", Quien::socketDeSystemd, "ya hay quien escucha en"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ZevadiziPrueba primero;
    const std::string ruta = primero.socket();
    int escucha = -1;
    if (c.quien == Quien::zevadiziAMano) {
      primero.arrancar();
    } else {
      // Nothing has made this folder when no helper was started by hand, and bind does not create
      // folders.
      fs::create_directories(primero.tmp.ruta() + "/run");
      fs::permissions(primero.tmp.ruta() + "/run", fs::perms(0755));
      escucha = escucharEn(ruta);
      ASSERT_GE(escucha, 0);
      if (c.quien == Quien::zevadiziDeSystemd) primero.arrancarActivado(escucha);
    }
    int cliente = conectar(ruta);
    // Connecting works even when only the socket exists and nobody accepts: the connection waits
    // in the listen queue. No request is sent in that case, since no answer would come.
    ASSERT_GE(cliente, 0);
    const bool hayZevadizi = c.quien != Quien::socketDeSystemd;
    if (hayZevadizi) {
      ASSERT_TRUE(leerLineaEstado(pedir(cliente, "configurar 1 15 60 20\n")));
    }
    // The inode identifies the socket file. A second helper that removed it and bound its own
    // would leave the same path with, in general, another inode.
    struct stat antes {};
    ASSERT_EQ(::stat(ruta.c_str(), &antes), 0);

    ZevadiziPrueba segundo({"--socket", ruta});
    EXPECT_EQ(segundo.correrHastaQueSalga(), 1);
    auto errores = segundo.leer(segundo.errores());
    EXPECT_TRUE(errores.starts_with("tramola-zevadizi: ")) << errores;
    EXPECT_NE(errores.find(c.mensaje), std::string::npos) << errores;
    EXPECT_TRUE(segundo.pmsets().empty());
    EXPECT_TRUE(segundo.registroSinMarcas().empty());
    // The socket is the same one, and whoever served it still does.
    struct stat despues {};
    ASSERT_EQ(::stat(ruta.c_str(), &despues), 0);
    EXPECT_EQ(despues.st_ino, antes.st_ino);
    if (hayZevadizi) {
      // Asked on the connection opened before the second helper ran, so an answer also shows that
      // this connection survived.
      auto e = leerLineaEstado(pedir(cliente, "estado\n"));
      ASSERT_TRUE(e);
      EXPECT_TRUE(e->activo);  // its client was not replaced
      EXPECT_EQ(cambiosDeReposo(primero), (Lineas{"-a disablesleep 0", "-a disablesleep 1"}));
    }
    ::close(cliente);
    if (escucha >= 0) ::close(escucha);
  }
}

TEST(ZevadiziPosix, LoQueDejaUnZevadiziMatadoNoImpideArrancarOtro) {
  ZevadiziPrueba primero;
  primero.arrancar();
  primero.detener(SIGKILL);
  // These two checks hold the test's premise: if the killed helper left neither file behind, the
  // start below would prove nothing.
  ASSERT_TRUE(fs::exists(primero.socket()));
  ASSERT_TRUE(fs::exists(primero.socket() + ".lock"));
  ZevadiziPrueba segundo({"--socket", primero.socket()});
  // A socket file left on disk makes a plain bind to that path fail, even with nobody listening.
  // Starting therefore means the helper told a leftover from a socket in use and replaced it.
  segundo.arrancar();
  int fd = conectar(primero.socket());
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
}

TEST(ZevadiziPosix, UnComandoDeEnergiaQueNoTerminaSeCortaYElZevadiziSigue) {
  ZevadiziPrueba a;
  // The script starts sleep in the background, writes its process number here and waits. Killing
  // only the shell would leave sleep running, and this number is how the test finds out.
  const std::string colgado = a.tmp.ruta() + "/colgado.pid";
  // Like the usual stand-in, but "disablesleep 1" never returns, in a process of its own too.
  prueba::escribirArchivo(a.pmset(), "#!/bin/sh\necho \"$*\" >> '" + a.llamadas() +
                                         "'\nif [ \"$*\" = '-a disablesleep 1' ]; then\n"
                                         "  sleep 600 & echo $! > '" +
                                         colgado + "'; wait\nfi\n");
  a.arrancar();
  int fd = conectar(a.socket());
  // conectar sets a limit of 5 s for each read, as long as the helper waits for the command before
  // cutting it. The answer comes after that, so the limit has to be longer here.
  timeval plazo{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
  auto e = leerLineaEstado(pedir(fd, "configurar 1 15 60 20\n"));
  ASSERT_TRUE(e) << a.leer(a.errores());
  // The state still says awake although the command was cut: the answer gives the action decided,
  // not whether the command succeeded.
  EXPECT_EQ(e->accion, AccionTapa::despierta);
  EXPECT_NE(a.leer(a.errores()).find(a.pmset() + " -a disablesleep 1 no terminó en 5 s"),
            std::string::npos)
      << a.leer(a.errores());
  // What the command started went with it.
  auto pid = enteroDecimal(partir(a.leer(colgado)).at(0));
  ASSERT_TRUE(pid);
  EXPECT_TRUE(esperar([&] { return !vivo(static_cast<pid_t>(*pid)); }));
  // The helper goes on: it answers, and lets the machine sleep when its client goes.
  EXPECT_TRUE(leerLineaEstado(pedir(fd, "estado\n")));
  ::close(fd);
  EXPECT_TRUE(
      esperar([&] { return a.registroSinMarcas().back() == "normal (Tramola se desconectó)"; }));
  EXPECT_EQ(a.pmsets().back(), "-a disablesleep 0");
}

TEST(ZevadiziPosix, MilConexionesRechazadasDeUnUsuarioDejanUnaSolaLinea) {
  // Whoever runs the test is let in as a user, and refused as not being the application.
  ZevadiziPrueba a({"--permitir-uid", std::to_string(::getuid()), "--aplicacion", "/bin/true"});
  a.arrancar();
  // Each connection is refused and closed before the next one opens, so the loop makes a thousand
  // separate refusals and never many open connections at once.
  for (int i = 0; i < 1000; ++i) {
    int fd = conectar(a.socket());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(pedir(fd, "estado\n").ends_with("<cerrada>"));
    ::close(fd);
  }
  auto lineas = partir(a.leer(a.errores()));
  // The search is for "rechazad", without an ending, so a line about several refused connections
  // would be counted too, not just the singular form.
  EXPECT_EQ(std::count_if(lineas.begin(), lineas.end(),
                          [](const auto& l) { return l.find("rechazad") != std::string::npos; }),
            1)
      << a.leer(a.errores());
  EXPECT_NE(a.leer(a.errores()).find("conexión rechazada: el cliente no ejecuta /bin/true"),
            std::string::npos);
}

}  // namespace
}  // namespace tramola::posix
