#include "backends/posix/bucle_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backends/posix/utiles_posix.h"

namespace tramola::posix {
namespace {

// Generous: only reached when something is broken.
constexpr double kPlazo = 5.0;

struct Tubo {
  int leer = -1;
  int escribir = -1;
  Tubo() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ADD_FAILURE() << "pipe2";
    leer = fds[0];
    escribir = fds[1];
  }
  ~Tubo() {
    ::close(leer);
    ::close(escribir);
  }
  void enviar(const std::string& s) const {
    ASSERT_EQ(::write(escribir, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::string vaciar() const {
    std::string r;
    char buf[256];
    ssize_t n;
    while ((n = ::read(leer, buf, sizeof buf)) > 0) r.append(buf, static_cast<std::size_t>(n));
    return r;
  }
};

TEST(BuclePosix, LasTareasCorrenEnOrdenDePlazoYLuegoDePublicacion) {
  BuclePosix bucle;
  std::vector<std::string> orden;
  int disparos = 0;
  Suscripcion temporizador;
  // Posted in a scrambled order on purpose; the gaps between deadlines are wide enough that the
  // few microseconds spent posting cannot reorder them.
  bucle.publicarTras(0.25, [&] { orden.push_back("tras 0.25"); });
  temporizador = bucle.temporizadorRepetido(0.2, [&] {
    orden.push_back("cada 0.2");
    if (++disparos == 2) temporizador.quitar();
  });
  bucle.publicarTras(0.1, [&] { orden.push_back("tras 0.1"); });
  for (int i = 0; i < 3; ++i) {
    bucle.publicar([&, i] {
      orden.push_back("ya " + std::to_string(i));
      // Posted from inside a task: after everything already queued for now.
      if (i == 0) bucle.publicar([&] { orden.push_back("desde dentro"); });
    });
  }

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return disparos == 2; }, kPlazo));
  EXPECT_EQ(orden, (std::vector<std::string>{"ya 0", "ya 1", "ya 2", "desde dentro", "tras 0.1",
                                             "cada 0.2", "tras 0.25", "cada 0.2"}));
}

TEST(BuclePosix, PublicarDesdeOtroHiloDespiertaAlBucleYConservaElOrden) {
  BuclePosix bucle;
  std::vector<int> recibidos;  // touched on the loop's thread only
  std::thread otro([&] {
    for (int i = 0; i < 1000; ++i) bucle.publicar([&recibidos, i] { recibidos.push_back(i); });
  });
  // Nothing else is due: only the eventfd can wake the loop before the deadline.
  bool llegaron = bucle.ejecutarHasta([&] { return recibidos.size() == 1000; }, kPlazo);
  otro.join();
  ASSERT_TRUE(llegaron);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(recibidos[static_cast<std::size_t>(i)], i);
}

TEST(BuclePosix, DetenerDesdeOtroHiloTerminaEjecutar) {
  BuclePosix bucle;
  bool corrio = false;
  std::thread otro([&] {
    bucle.publicar([&] { corrio = true; });
    bucle.publicar([&] { bucle.detener(); });
  });
  bucle.ejecutar();
  otro.join();
  EXPECT_TRUE(corrio);

  // A stop requested while idle stops the next run at once.
  bucle.detener();
  bucle.ejecutar();
}

TEST(BuclePosix, UnTemporizadorQueSeQuitaEnSuPropiaTareaNoVuelveACorrer) {
  BuclePosix bucle;
  int disparos = 0;
  Suscripcion temporizador = bucle.temporizadorRepetido(0.01, [&] {
    if (++disparos == 3) temporizador.quitar();
  });
  int otros = 0;
  Suscripcion nuncaCorre = bucle.temporizadorRepetido(0.01, [&] { ++otros; });
  nuncaCorre.quitar();

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return disparos == 3; }, kPlazo));
  // A live timer of 10 ms would fire before a task due 50 ms later: deadline order decides, not
  // the time the test waits.
  bool centinela = false;
  bucle.publicarTras(0.05, [&] { centinela = true; });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return centinela; }, kPlazo));
  EXPECT_EQ(disparos, 3);
  EXPECT_EQ(otros, 0);
  EXPECT_FALSE(temporizador);
}

TEST(BuclePosix, VigilarUnTuboLlamaAlPoderLeerYDejaDeHacerloAlSoltarLaSuscripcion) {
  BuclePosix bucle;
  Tubo tubo, centinela;
  std::string leido;
  int llamadas = 0;
  Suscripcion vigia = bucle.vigilar(tubo.leer, [&] {
    ++llamadas;
    leido += tubo.vaciar();
    if (leido.ends_with("fin")) vigia.quitar();  // from inside its own callback
  });
  std::string senal;
  Suscripcion vigiaCentinela = bucle.vigilar(centinela.leer, [&] { senal += centinela.vaciar(); });

  std::thread escritor([&] { tubo.enviar("hola"); });
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return leido == "hola"; }, kPlazo));
  escritor.join();

  tubo.enviar(" fin");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return leido == "hola fin"; }, kPlazo));
  int tras = llamadas;

  // Both descriptors ready in the same poll: a watch still in place would be called in the same
  // pass as the sentinel.
  tubo.enviar("más");
  centinela.enviar("x");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return senal == "x"; }, kPlazo));
  EXPECT_EQ(llamadas, tras);
  EXPECT_EQ(leido, "hola fin");
}

TEST(BuclePosix, DosVigiasDelMismoDescriptorSeLlamanHastaQueCadaUnoSeSuelta) {
  BuclePosix bucle;
  Tubo tubo;
  int primero = 0, segundo = 0;
  Suscripcion a = bucle.vigilar(tubo.leer, [&] { ++primero; });
  Suscripcion b = bucle.vigilar(tubo.leer, [&] {
    ++segundo;
    tubo.vaciar();
  });
  tubo.enviar("x");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return segundo == 1; }, kPlazo));
  EXPECT_EQ(primero, 1);

  // The descriptor stays watched for the one left.
  a.quitar();
  tubo.enviar("y");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return segundo == 2; }, kPlazo));
  EXPECT_EQ(primero, 1);
}

// Standard error, read back, for the life of the object.
class ErrorCapturado {
 public:
  ErrorCapturado() : copia_(::dup(STDERR_FILENO)) { ::dup2(tubo_.escribir, STDERR_FILENO); }
  ~ErrorCapturado() {
    ::dup2(copia_, STDERR_FILENO);
    ::close(copia_);
  }
  std::string leer() const { return tubo_.vaciar(); }

 private:
  Tubo tubo_;
  int copia_;
};

TEST(BuclePosix, UnDescriptorQueNoSePuedeVigilarSeInformaYElBucleSigue) {
  prueba::CarpetaTemporal tmp;
  int archivo = ::open((tmp.ruta() + "/archivo").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(archivo, 0);
  int cerrado = ::dup(archivo);
  ::close(cerrado);
  struct Caso {
    const char* nombre;
    int fd;
  };
  // A plain file is always "readable": watching it would spin.
  const Caso casos[] = {{"cerrado", cerrado}, {"archivo común", archivo}};
  BuclePosix bucle;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    bool llamado = false;
    ErrorCapturado error;
    Suscripcion vigia = bucle.vigilar(c.fd, [&] { llamado = true; });
    EXPECT_FALSE(vigia);
    EXPECT_TRUE(error.leer().starts_with("Tramola: no se puede vigilar el descriptor " +
                                         std::to_string(c.fd) + ": "));
    bool siguiente = false;
    bucle.publicar([&] { siguiente = true; });
    EXPECT_TRUE(bucle.ejecutarHasta([&] { return siguiente; }, kPlazo));
    EXPECT_FALSE(llamado);
  }
  ::close(archivo);
}

// Served by another loop (Qt's on the desktop), as that one serves it: it sleeps on the
// descriptor and calls atender() when it reads ready. The descriptor must read ready for every
// kind of work, and stay quiet when there is none, or the other loop would miss work or spin.
TEST(BuclePosix, ServidoPorOtroBucleSuDescriptorAvisaCadaTrabajoYCallaSinEl) {
  BuclePosix bucle;
  auto listo = [&](double segundos) {
    pollfd p{bucle.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(segundos * 1000)) == 1;
  };
  std::vector<std::string> hechos;
  auto servirHasta = [&](std::size_t cuantos) {
    while (hechos.size() < cuantos && listo(kPlazo)) bucle.atender();
    return hechos.size() == cuantos;
  };

  // Only a timer an hour away: nothing to do now.
  Suscripcion lejano = bucle.temporizadorRepetido(3600, [&] { hechos.push_back("lejano"); });
  bucle.atender();
  EXPECT_FALSE(listo(0));

  std::thread([&] { bucle.publicar([&] { hechos.push_back("de otro hilo"); }); }).join();
  ASSERT_TRUE(servirHasta(1));
  EXPECT_FALSE(listo(0));

  // A task that posts another: one pass runs the first, and the descriptor reads ready for the
  // second without anything else happening.
  bucle.publicar([&] {
    hechos.push_back("primera");
    bucle.publicar([&] { hechos.push_back("segunda"); });
  });
  bucle.atender();
  EXPECT_EQ(hechos.back(), "primera");
  EXPECT_TRUE(listo(0));
  bucle.atender();
  EXPECT_EQ(hechos.back(), "segunda");
  EXPECT_FALSE(listo(0));

  // A deadline that comes while the other loop sleeps.
  bucle.publicarTras(0.02, [&] { hechos.push_back("a su hora"); });
  ASSERT_TRUE(servirHasta(4));

  Tubo tubo;
  Suscripcion vigia = bucle.vigilar(tubo.leer, [&] { hechos.push_back("leído " + tubo.vaciar()); });
  EXPECT_FALSE(listo(0));
  tubo.enviar("x");
  ASSERT_TRUE(servirHasta(5));
  EXPECT_FALSE(listo(0));
  EXPECT_EQ(hechos, (std::vector<std::string>{"de otro hilo", "primera", "segunda", "a su hora",
                                              "leído x"}));
}

TEST(BuclePosix, UnaExcepcionDeUnaTareaSeInformaYNoDetieneElBucle) {
  Tubo error;
  int copia = ::dup(STDERR_FILENO);
  ::dup2(error.escribir, STDERR_FILENO);
  bool siguiente = false;
  {
    BuclePosix bucle;
    bucle.publicar([] { throw std::runtime_error("se rompió"); });
    bucle.publicar([&] { siguiente = true; });
    bucle.ejecutarHasta([&] { return siguiente; }, kPlazo);
  }
  ::dup2(copia, STDERR_FILENO);
  ::close(copia);
  EXPECT_TRUE(siguiente);
  EXPECT_EQ(error.vaciar(), "Tramola: una tarea terminó con una excepción: se rompió\n");
}

TEST(BuclePosix, DestruirElBucleConTareasPendientesQueSueltanSusPropiasSuscripciones) {
  auto bucle = std::make_unique<BuclePosix>();
  auto temporizador = std::make_shared<Suscripcion>(bucle->temporizadorRepetido(60, [] {}));
  Tubo tubo;
  auto vigia = std::make_shared<Suscripcion>(bucle->vigilar(tubo.leer, [] {}));
  // These captures drop handles of the same loop while it is being destroyed.
  bucle->publicarTras(60, [temporizador, vigia] {});
  Suscripcion sobrevive = bucle->temporizadorRepetido(60, [] {});
  temporizador.reset();
  vigia.reset();
  bucle.reset();
  sobrevive.quitar();  // after the loop is gone: nothing to undo, nothing to crash
}

TEST(BuclePosix, UnaColaSerieTrabajaEnOrdenEnOtroHiloYEntregaAlBucle) {
  BuclePosix bucle;
  auto cola = bucle.crearColaSerie("Tramola.descarga");
  const auto principal = std::this_thread::get_id();
  std::vector<int> hechos;  // touched by the worker only, then read after the hand-back
  std::thread::id trabajador;
  bool entregado = false;
  for (int i = 0; i < 100; ++i) {
    cola->publicar([&, i] {
      hechos.push_back(i);
      trabajador = std::this_thread::get_id();
      if (i == 99) bucle.publicar([&] { entregado = std::this_thread::get_id() == principal; });
    });
  }
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return entregado; }, kPlazo));
  EXPECT_NE(trabajador, principal);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(hechos[static_cast<std::size_t>(i)], i);

  char nombre[16] = {};
  cola->publicar([&] {
    pthread_getname_np(pthread_self(), nombre, sizeof nombre);
    bucle.publicar([&] { bucle.detener(); });
  });
  bucle.ejecutar();
  EXPECT_STREQ(nombre, "Tramola.descarg");
}

TEST(BuclePosix, SoltarUnaColaSerieEsperaLaTareaEnCursoYDescartaLasDemas) {
  BuclePosix bucle;
  auto cola = bucle.crearColaSerie("prueba");
  auto testigo = std::make_shared<int>(0);
  std::atomic<int> corridas{0};
  for (int i = 0; i < 50; ++i) {
    cola->publicar([testigo, &corridas] { corridas.fetch_add(1); });
  }
  cola.reset();
  int alSoltar = corridas.load();
  EXPECT_LE(alSoltar, 50);
  // Every task either ran or was dropped with what it held.
  EXPECT_EQ(testigo.use_count(), 1);
  EXPECT_EQ(corridas.load(), alSoltar);
}

}  // namespace
}  // namespace tramola::posix
