#include "backends/posix/procesos_posix.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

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

TEST(ProcesosPosixTest, LoLanzadoSinEsperarNoQuedaComoZombi) {
  prueba::CarpetaTemporal tmp;
  std::string marca = tmp.ruta() + "/hecho";
  {
    ProcesosPosix p;
    ASSERT_TRUE(p.lanzar("/usr/bin/touch", {marca}));
  }
  // The destructor reaped what had ended; wait for the rest ourselves.
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  EXPECT_TRUE(std::filesystem::exists(marca));
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left at all
}

}  // namespace
}  // namespace tramola::posix
