// sway's IPC connection against servers of the test's own: a socket of another user is refused,
// a server that does not answer or answers garbage costs the bound and no more, and the
// connection is then given up rather than read out of step.
#include "backends/linux/wayland/wlroots/ipc_sway.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "backends/posix/utiles_posix.h"
#include "main/tramola_prueba.h"

namespace tramola::linux_ {
namespace {

int escuchar(const std::string& ruta) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  std::strncpy(dir.sun_path, ruta.c_str(), sizeof dir.sun_path - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A server that takes one request and answers it with `respuesta` (nothing when empty) in two
// pieces, then
// keeps the connection open until the object goes.
class Servidor {
 public:
  Servidor(const std::string& ruta, std::string respuesta) : fd_(escuchar(ruta)) {
    hilo_ = std::thread([this, r = std::move(respuesta)] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char b[256];
      // In two pieces, as a long reply arrives.
      if (::read(c, b, sizeof b) > 0 && !r.empty()) {
        const std::size_t mitad = r.size() / 2;
        bool bien = ::send(c, r.data(), mitad, MSG_NOSIGNAL) >= 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bien = bien && ::send(c, r.data() + mitad, r.size() - mitad, MSG_NOSIGNAL) >= 0;
        (void)bien;  // the client may have gone
      }
      char nada;
      while (::read(c, &nada, 1) > 0) {
      }
      ::close(c);
    });
  }
  ~Servidor() {
    ::shutdown(fd_, SHUT_RDWR);
    hilo_.join();
    ::close(fd_);
  }
  bool escucha() const { return fd_ >= 0; }

 private:
  int fd_;
  std::thread hilo_;
};

TEST(IpcSway, SinRespuestaOConBasuraSeRindeAlPlazo) {
  posix::prueba::CarpetaTemporal tmp;
  struct Caso {
    const char* nombre;
    std::string respuesta;
  };
  const Caso casos[] = {
      {"sin respuesta", ""},
      {"otro protocolo", std::string("HTTP/1.1 400 Bad Request\r\n\r\n")},
      // A length past anything sway sends: not waited for.
      {"largo imposible", std::string("i3-ipc") + std::string("\xff\xff\xff\x7f\x04\0\0\0", 8)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string ruta = tmp.ruta() + "/" + std::to_string(&c - casos) + ".sock";
    Servidor servidor(ruta, c.respuesta);
    ASSERT_TRUE(servidor.escucha());
    std::string motivo;
    auto ipc = IpcSway::abrir(ruta, motivo);
    ASSERT_TRUE(ipc) << motivo;
    EXPECT_FALSE(ipc->pedir(IpcSway::kArbol, "", 100));
    EXPECT_TRUE(ipc->rota());
    // Once out of step, no further request is sent on it.
    EXPECT_FALSE(ipc->pedir(IpcSway::kArbol, "", 100));
  }
}

TEST(IpcSway, UnaRespuestaEnDosPedazosSeJunta) {
  posix::prueba::CarpetaTemporal tmp;
  const std::string carga = R"([{"success":true}])";
  std::string mensaje = "i3-ipc";
  const auto largo = static_cast<std::uint32_t>(carga.size());
  const std::uint32_t tipo = IpcSway::kOrden;
  mensaje.append(reinterpret_cast<const char*>(&largo), 4);
  mensaje.append(reinterpret_cast<const char*>(&tipo), 4);
  mensaje += carga;
  Servidor servidor(tmp.ruta() + "/s.sock", mensaje);
  std::string motivo;
  auto ipc = IpcSway::abrir(tmp.ruta() + "/s.sock", motivo);
  ASSERT_TRUE(ipc) << motivo;
  auto r = ipc->pedir(IpcSway::kOrden, "nop", 2000);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, nlohmann::json::parse(carga));
  EXPECT_FALSE(ipc->rota());
}

// Window titles and the power to move windows go to this user's own compositor only.
TEST(IpcSway, ElSocketDeOtroUsuarioSeRechaza) {
  if (::geteuid() != 0) GTEST_SKIP() << "hace falta root para escuchar como otro usuario";
  posix::prueba::CarpetaTemporal tmp;
  ASSERT_EQ(::chmod(tmp.ruta().c_str(), 0777), 0);
  const std::string ruta = tmp.ruta() + "/ajeno.sock";
  const auto otro = prueba::usuarioPropio();
  int listo[2];
  ASSERT_EQ(::pipe(listo), 0);
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    if (::setgid(otro.gid) != 0 || ::setuid(otro.uid) != 0) ::_exit(1);
    const int fd = escuchar(ruta);
    if (fd < 0 || ::write(listo[1], "x", 1) != 1) ::_exit(1);
    const int c = ::accept(fd, nullptr, nullptr);
    char nada;
    while (c >= 0 && ::read(c, &nada, 1) > 0) {
    }
    ::_exit(0);
  }
  char x;
  ASSERT_EQ(::read(listo[0], &x, 1), 1);
  std::string motivo;
  EXPECT_FALSE(IpcSway::abrir(ruta, motivo));
  EXPECT_NE(motivo.find("no es de un sway de este usuario"), std::string::npos) << motivo;
  ::kill(hijo, SIGTERM);
  ::waitpid(hijo, nullptr, 0);
  ::close(listo[0]);
  ::close(listo[1]);
}

}  // namespace
}  // namespace tramola::linux_
