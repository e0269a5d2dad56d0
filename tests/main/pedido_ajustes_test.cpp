#include "main/pedido_ajustes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <future>
#include <optional>

#include "backends/posix/utiles_posix.h"

namespace tramola {
namespace {

class PedidoAjustesTest : public ::testing::Test {
 protected:
  // Runs `f` on another thread while the loop serves, as another process would, and returns its
  // result. The result comes back to the loop as the work that wakes it, so the loop stops as soon
  // as it has it.
  template <typename F>
  auto mientrasAtiende(F f) {
    using Resultado = decltype(f());
    std::optional<Resultado> resultado;
    auto hilo = std::async(std::launch::async, [&] {
      Resultado r = f();
      bucle.publicar([&resultado, r] { resultado = r; });
    });
    bucle.ejecutarHasta([&] { return resultado.has_value(); }, 5.0);
    hilo.get();
    return resultado;
  }
  // Asks as `tramola ajustes` does from its process.
  bool pedirMientrasAtiende() {
    return mientrasAtiende([this] { return pedirAjustes(ruta); }).value_or(false);
  }

  // `ruta` is built from this folder, so it must be declared first.
  posix::prueba::CarpetaTemporal carpeta;
  std::string ruta = carpeta.ruta() + "/ajustes";
  posix::BuclePosix bucle;
  int pedidos = 0;
};

TEST_F(PedidoAjustesTest, LaCopiaQueCorreAbreSusAjustes) {
  std::string motivo;
  auto servidor = ServidorAjustes::escuchar(
      bucle, ruta, [this] { ++pedidos; }, motivo);
  ASSERT_TRUE(servidor) << motivo;
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  // Only the owner may read or write the socket.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(pedirMientrasAtiende());
  // The second round shows that the server keeps listening after serving one request.
  EXPECT_TRUE(pedirMientrasAtiende());
  EXPECT_EQ(pedidos, 2);
  // A second server is refused while the first one lives.
  EXPECT_FALSE(ServidorAjustes::escuchar(
      bucle, ruta, [] {}, motivo));
  // Destroying the server must also remove the socket's file, and a request then fails instead of
  // waiting.
  servidor.reset();
  EXPECT_NE(::access(ruta.c_str(), F_OK), 0);
  EXPECT_FALSE(pedirAjustes(ruta));
}

TEST_F(PedidoAjustesTest, UnSocketAbandonadoSeReemplaza) {
  int viejo = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", ruta.c_str());
  ASSERT_EQ(::bind(viejo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(viejo);  // bound, never listening: what a copy that died leaves
  // The file exists but nobody listens on it, so connecting is refused; the server below must take
  // over the path in spite of the file.
  EXPECT_FALSE(pedirAjustes(ruta));
  std::string motivo;
  auto servidor = ServidorAjustes::escuchar(
      bucle, ruta, [this] { ++pedidos; }, motivo);
  ASSERT_TRUE(servidor) << motivo;
  EXPECT_TRUE(pedirMientrasAtiende());
  EXPECT_EQ(pedidos, 1);
}

TEST_F(PedidoAjustesTest, UnPedidoQueNoEsElEsperadoNoAbreNada) {
  std::string motivo;
  auto servidor = ServidorAjustes::escuchar(
      bucle, ruta, [this] { ++pedidos; }, motivo);
  ASSERT_TRUE(servidor) << motivo;
  auto otro = mientrasAtiende([this] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", ruta.c_str());
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::send(fd, "salir\n", 6, MSG_NOSIGNAL);
    char buf[8];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    return n;
  });
  EXPECT_EQ(otro, 0);  // closed without an answer
  EXPECT_EQ(pedidos, 0);
}

TEST(RutaPedidoAjustesTest, EnLaCarpetaDeEjecucionDelUsuario) {
  posix::prueba::VariableEntorno xdg("XDG_RUNTIME_DIR", "/run/user/1000");
  std::string motivo;
  EXPECT_EQ(rutaPedidoAjustes(motivo), "/run/user/1000/tramola-ajustes");
}

}  // namespace
}  // namespace tramola
