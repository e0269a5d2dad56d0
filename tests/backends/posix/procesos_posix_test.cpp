#include "backends/posix/procesos_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "backends/posix/utiles_posix.h"

namespace tramola::posix {
namespace {

TEST(ProcesosPosixTest, LosArgumentosLleganTalCualSinPasarPorUnShell) {
  ProcesosPosix p;
  auto r = p.ejecutar("/bin/echo", {"$HOME", "a b", ";", "`id`"}, 1024);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->estado, 0);
  EXPECT_EQ(r->salida, "$HOME a b ; `id`\n");
}

TEST(ProcesosPosixTest, LaSalidaSeCortaEnElLimiteYElProgramaTerminaIgual) {
  ProcesosPosix p;
  // Far more than a pipe holds: the child must not block on a full pipe.
  auto r = p.ejecutar("/usr/bin/head", {"-c", "1000000", "/dev/zero"}, 10);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->estado, 0);
  EXPECT_EQ(r->salida, std::string(10, '\0'));

  auto sinCaptura = p.ejecutar("/bin/echo", {"hola"}, std::nullopt);
  ASSERT_TRUE(sinCaptura);
  EXPECT_EQ(sinCaptura->salida, "");
}

TEST(ProcesosPosixTest, ElEstadoDeSalidaYLoQueNoSePuedeIniciar) {
  ProcesosPosix p;
  EXPECT_EQ(p.ejecutar("/bin/false", {}, std::nullopt)->estado, 1);
  EXPECT_EQ(p.ejecutar("/bin/sh", {"-c", "kill -9 $$"}, std::nullopt)->estado, -1);
  EXPECT_FALSE(p.ejecutar("/no/existe", {}, 100));
  EXPECT_FALSE(p.lanzar("/no/existe", {}));
}

// What is started without waiting is not this process's child: once it ends, nothing of it is
// left here to reap, however long the launcher lives and whether or not it launches again.
TEST(ProcesosPosixTest, LoLanzadoSinEsperarNoEsHijoNiQuedaComoZombi) {
  prueba::CarpetaTemporal tmp;
  std::string marca = tmp.ruta() + "/padre";
  ProcesosPosix p;
  ASSERT_TRUE(
      p.lanzar("/bin/sh", {"-c", "echo $PPID > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", marca}));
  std::optional<std::string> padre;
  for (int i = 0; i < 500 && !(padre = prueba::leerArchivo(marca)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(padre);
  EXPECT_NE(std::stoi(*padre), ::getpid());
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcesosPosixTest, ConPlazoLoQueSePasaSeMataConTodoLoQueLanzo) {
  struct Caso {
    const char* nombre;
    const char* guion;  // $1: where it leaves the process id of what it started
    double plazo;
    bool vencido;
    int estado;
    std::string salida;
  };
  const Caso casos[] = {
      {"no termina", "sleep 600 & echo $! > \"$1\"; wait", 1, true, -1, ""},
      // It ends, but what it started still holds its output.
      {"termina y deja quien escribe", "sleep 600 & echo $! > \"$1\"; exit 3", 1, true, 3, ""},
      {"termina a tiempo", "echo listo; exit 4", 60, false, 4, "listo\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    prueba::CarpetaTemporal tmp;
    const std::string pid = tmp.ruta() + "/pid";
    ProcesosPosix p(c.plazo);
    auto r = p.ejecutar("/bin/sh", {"-c", c.guion, "sh", pid}, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->vencido, c.vencido);
    EXPECT_EQ(r->estado, c.estado);
    EXPECT_EQ(r->salida, c.salida);
    auto lanzado = prueba::leerArchivo(pid);
    ASSERT_TRUE(lanzado || !c.vencido) << "no llegó a lanzar nada";
    if (!lanzado) continue;
    // Killed with it: soon gone, or a zombie of whoever inherited it.
    const std::string stat = "/proc/" + std::to_string(std::stoi(*lanzado)) + "/stat";
    bool muerto = false;
    for (int i = 0; i < 500 && !muerto; ++i) {
      auto s = prueba::leerArchivo(stat);
      muerto = !s || s->find(") Z ") != std::string::npos;
      if (!muerto) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(muerto);
  }
}

TEST(ProcesosPosixTest, ElHijoEmpiezaSinSenalesBloqueadasNiIgnoradas) {
  // As the helper and the application run: their stop signals blocked, SIGPIPE ignored.
  sigset_t fin, antes;
  sigemptyset(&fin);
  sigaddset(&fin, SIGTERM);
  sigaddset(&fin, SIGINT);
  pthread_sigmask(SIG_BLOCK, &fin, &antes);
  auto pipeAntes = ::signal(SIGPIPE, SIG_IGN);
  ProcesosPosix p;
  // grep reads its own status: a shell that forked it may be blocking signals around the fork.
  auto r = p.ejecutar("/bin/sh", {"-c", "exec grep -E '^Sig(Blk|Ign):' /proc/self/status"}, 1024);
  // The same for what is started without waiting, through the child in between.
  prueba::CarpetaTemporal tmp;
  std::string suelto = tmp.ruta() + "/estado";
  ASSERT_TRUE(p.lanzar("/bin/sh", {"-c",
                                   "grep -E '^Sig(Blk|Ign):' /proc/$$/status > \"$0.tmp\" && "
                                   "mv \"$0.tmp\" \"$0\"",
                                   suelto}));
  ::signal(SIGPIPE, pipeAntes);
  pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  ASSERT_TRUE(r);
  std::optional<std::string> deSuelto;
  for (int i = 0; i < 500 && !(deSuelto = prueba::leerArchivo(suelto)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(deSuelto);
  // "SigBlk:\t<hex>\nSigIgn:\t<hex>\n". The C library keeps two real-time signals of its own
  // ignored; the others must all be clear.
  auto mascara = [](const std::string& salida, const std::string& nombre) {
    auto donde = salida.find(nombre + ":\t");
    EXPECT_NE(donde, std::string::npos) << salida;
    return donde == std::string::npos
               ? ~0ull
               : std::stoull(salida.substr(donde + nombre.size() + 2, 16), nullptr, 16);
  };
  constexpr unsigned long long kEstandar = (1ull << 31) - 1;  // signals 1 to 31
  for (const auto* salida : {&r->salida, &*deSuelto}) {
    SCOPED_TRACE(*salida);
    EXPECT_EQ(mascara(*salida, "SigBlk"), 0u);
    EXPECT_EQ(mascara(*salida, "SigIgn") & kEstandar, 0u);
  }
}

}  // namespace
}  // namespace tramola::posix
