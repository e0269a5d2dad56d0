// The helper's server in this process, on a real socket and loop, where what it meets is easier
// to bring about than in the daemon: running out of descriptors.
#include "helper/posix/servidor_zevadizi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "backends/posix/bucle_posix.h"
#include "backends/posix/reloj_posix.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::posix {
namespace {

class LecturasFijas final : public LecturasSistema {
 public:
  bool leerTapaCerrada() override { return false; }
  Energia leerEnergia() override { return {}; }
  double leerSegundosSinUso() override { return 0; }
  std::optional<std::int64_t> minutosSistema(bool) override { return 10; }
  bool leerOtraAppPideDespierta() override { return false; }
};

class MandosQuietos final : public MandosEnergia {
 public:
  void desactivarReposo(bool) override {}
  void dormirAhora() override {}
  bool controlaReposo() const override { return true; }
};

class DiarioQuieto final : public DiarioZevadizi {
 public:
  void agregar(std::string_view, std::string_view) override {}
};

class AvisosMemoria final : public RegistroSistema {
 public:
  void escribir(std::string_view linea) override { lineas.emplace_back(linea); }
  std::vector<std::string> lineas;
};

// While it lives, this process may open no descriptor beyond those open now.
class SinDescriptoresLibres {
 public:
  SinDescriptoresLibres() {
    ::getrlimit(RLIMIT_NOFILE, &antes_);
    int libre = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest number free
    ::close(libre);
    rlimit tope = antes_;
    tope.rlim_cur = static_cast<rlim_t>(libre);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &tope), 0);
  }
  ~SinDescriptoresLibres() { ::setrlimit(RLIMIT_NOFILE, &antes_); }

 private:
  rlimit antes_{};
};

TEST(ServidorZevadizi, SinDescriptoresDejaDeVigilarElSocketYVuelveAAceptarDespues) {
#if defined(__SANITIZE_ADDRESS__)
  // The undefined-behaviour checker reads memory through a pipe of its own; with every descriptor
  // taken it cannot, and reports each virtual call as made on a bad object.
  GTEST_SKIP() << "con los sanitizadores, que necesitan descriptores propios, no se agotan";
#endif
  prueba::CarpetaTemporal tmp;
  BuclePosix bucle;
  RelojPosix reloj;
  LecturasFijas lecturas;
  MandosQuietos mandos;
  DiarioQuieto diario;
  Zevadizi zevadizi(FacilidadesZevadizi{reloj, bucle, lecturas, mandos, diario});
  const std::string ruta = tmp.ruta() + "/s";
  CerrojoSocket cerrojo;
  std::string error;
  int escucha = escucharEn(ruta, 0600, std::nullopt, cerrojo, error);
  ASSERT_GE(escucha, 0) << error;
  AvisosMemoria avisos;
  ServidorZevadizi servidor(bucle, bucle, zevadizi, PoliticaPares{}, escucha, avisos);

  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  std::snprintf(dir.sun_path, sizeof dir.sun_path, "%s", ruta.c_str());
  // A client that asks for the state.
  auto conectarYPedir = [&](int cliente) {
    EXPECT_EQ(::connect(cliente, reinterpret_cast<const sockaddr*>(&dir), sizeof dir), 0);
    EXPECT_EQ(::send(cliente, "estado\n", 7, MSG_NOSIGNAL), 7);
  };
  // Runs the loop until `cliente` has its answer.
  auto respondido = [&](int cliente) {
    std::string respuesta;
    bool llego = bucle.ejecutarHasta(
        [&] {
          char buf[512];
          ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
          if (n > 0) respuesta.append(buf, static_cast<std::size_t>(n));
          return respuesta.ends_with("\n");
        },
        5);
    return llego && leerLineaEstado(respuesta.substr(0, respuesta.size() - 1)).has_value();
  };
  int primero = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int segundo = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int reserva = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reserva, 0);
  {
    SinDescriptoresLibres tope;
    conectarYPedir(primero);
    // The connection cannot be taken; the loop sleeps rather than wake for it again and again.
    int vueltas = 0;
    EXPECT_FALSE(bucle.ejecutarHasta([&] { return ++vueltas > 100; }, 0.5));
    ASSERT_EQ(avisos.lineas.size(), 1u);
    EXPECT_TRUE(avisos.lineas[0].starts_with("tramola-zevadizi: no se pueden aceptar conexiones ("))
        << avisos.lineas[0];
    // A descriptor comes free: after the pause the connection is taken and answered, though the
    // process is at its limit again, without a word more.
    ::close(reserva);
    EXPECT_TRUE(respondido(primero));
    EXPECT_EQ(avisos.lineas.size(), 1u);
  }
  // Room again: the next connection is taken, and that is said once.
  conectarYPedir(segundo);
  EXPECT_TRUE(respondido(segundo));
  ASSERT_EQ(avisos.lineas.size(), 2u);
  EXPECT_EQ(avisos.lineas[1], "tramola-zevadizi: de nuevo se aceptan conexiones");
  ::close(primero);
  ::close(segundo);
}

}  // namespace
}  // namespace tramola::posix
