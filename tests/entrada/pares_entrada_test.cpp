// The keyboard service's peer check on real sockets: a peer of another user, run as that user
// (needs root), refused or let in by the active session's user, the group and the binary.
#include "entrada/pares_entrada.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace tramola::entrada {
namespace {

TEST(ParesEntrada, ElUsuarioDeLaSesionActivaElGrupoYElEjecutable) {
  if (::geteuid() != 0) GTEST_SKIP() << "hace falta root para conectarse como otro usuario";
  // An id no account has, of this test alone.
  struct {
    uid_t uid;
    gid_t gid;
  } const otro{static_cast<uid_t>(50000 + ::getpid() % 10000),
               static_cast<gid_t>(50000 + ::getpid() % 10000)};
  const std::string carpeta = "/tmp/pares_entrada_" + std::to_string(::getpid());
  std::filesystem::create_directories(carpeta);
  ::chmod(carpeta.c_str(), 0755);
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  const std::string ruta = carpeta + "/s";
  std::memcpy(dir.sun_path, ruta.c_str(), ruta.size() + 1);
  const int escucha = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0);
  ::chmod(ruta.c_str(), 0666);
  ASSERT_EQ(::listen(escucha, 1), 0);
  // The peer: this very binary, forked and turned into the other user, connected and waiting.
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(otro.gid) != 0 || ::setuid(otro.uid) != 0) {
      ::_exit(1);
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  const int fd = ::accept(escucha, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  const std::string propio = std::filesystem::read_symlink("/proc/self/exe");

  struct Caso {
    const char* que;
    std::optional<gid_t> grupo;
    std::string aplicacion;
    bool conSesion;
    std::optional<uid_t> activo;
    const char* rechazo;  // a piece of the reason; null when let in
  } casos[] = {
      {"el usuario activo, del grupo, con el ejecutable", otro.gid, propio, true, otro.uid,
       nullptr},
      {"sin logind (pruebas), del grupo, con el ejecutable", otro.gid, propio, false, std::nullopt,
       nullptr},
      {"otro usuario activo", otro.gid, propio, true, otro.uid + 1, "sesión activa"},
      {"ninguna sesión activa", otro.gid, propio, true, std::nullopt, "no hay una sesión"},
      {"fuera del grupo", otro.gid + 1, propio, true, otro.uid, "no está permitido"},
      {"sin grupo: solo root", std::nullopt, propio, true, otro.uid, "no está permitido"},
      {"otro ejecutable", otro.gid, "/bin/true", true, otro.uid, "no ejecuta /bin/true"},
  };
  for (const auto& c : casos) {
    posix::PoliticaPares politica;
    politica.grupo = c.grupo;
    politica.aplicacion = c.aplicacion;
    const auto rechazo = rechazoDeCliente(fd, politica, c.conSesion, c.activo);
    if (c.rechazo) {
      ASSERT_TRUE(rechazo) << c.que;
      EXPECT_NE(rechazo->find(c.rechazo), std::string::npos) << c.que << ": " << *rechazo;
    } else {
      EXPECT_FALSE(rechazo) << c.que << ": " << rechazo.value_or("");
    }
  }
  ::kill(hijo, SIGKILL);
  ::waitpid(hijo, nullptr, 0);
  ::close(fd);
  ::close(escucha);
  std::filesystem::remove_all(carpeta);
}

}  // namespace
}  // namespace tramola::entrada
