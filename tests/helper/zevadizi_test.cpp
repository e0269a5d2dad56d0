#include "helper/zevadizi.h"

#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"
#include "helper/avisos_rechazo.h"
#include "helper/pmset.h"

namespace tramola {
namespace {

using Args = std::vector<std::string>;

const Args kDespierta = {"-a", "disablesleep", "1"};
const Args kNormal = {"-a", "disablesleep", "0"};
const Args kDormir = {"sleepnow"};
const Args kCustom = {"-g", "custom"};

class DiarioMemoria final : public DiarioZevadizi {
 public:
  void agregar(std::string_view marca, std::string_view texto) override {
    marcas.emplace_back(marca);
    lineas.emplace_back(texto);
  }
  std::vector<std::string> marcas;
  std::vector<std::string> lineas;
};

class ClienteFalso final : public ClienteZevadizi {
 public:
  void invalidar() override { ++invalidado; }
  int invalidado = 0;
};

// The helper on the simulated desktop's clock, queue, processes and readings.
class ZevadiziTest : public ::testing::Test {
 protected:
  // The arguments of every pmset run so far.
  std::vector<Args> pmsets() const {
    std::vector<Args> r;
    for (const auto& ef : e.bitacora.efectos("proceso")) r.push_back(ef.campos["args"]);
    return r;
  }
  long veces(const Args& args) const {
    auto p = pmsets();
    return std::count(p.begin(), p.end(), args);
  }
  std::shared_ptr<ClienteFalso> conectar() {
    auto c = std::make_shared<ClienteFalso>();
    z.aceptar(c);
    return c;
  }
  std::string configurar(bool activo, std::int64_t bateria, std::int64_t enchufada,
                         std::int64_t minima) {
    std::string respuesta;
    int respuestas = 0;
    z.configurar(activo, bateria, enchufada, minima, [&](std::string l) {
      respuesta = std::move(l);
      ++respuestas;
    });
    EXPECT_EQ(respuestas, 1);
    return respuesta;
  }
  std::string estado() {
    std::string respuesta;
    z.estado([&](std::string l) { respuesta = std::move(l); });
    return respuesta;
  }
  void cerrarTapaConBateria(std::int64_t bateria) {
    e.sistema.tapaCerrada = true;
    e.sistema.energia = {false, bateria};
    e.sistema.fijarSinUso(0);
  }

  sim::Escritorio e;
  Pmset pmset{e.procesos};
  DiarioMemoria diario;
  Zevadizi z{FacilidadesZevadizi{e.reloj, e.cola, e.sistema, pmset, diario}};
};

TEST_F(ZevadiziTest, UnArranqueSinClienteDejaDosLineasYRevisaALos5YCada20Segundos) {
  z.arrancar();
  z.anotar("zevadizi listo");
  EXPECT_EQ(diario.lineas, (std::vector<std::string>{"normal (arranque)", "zevadizi listo"}));
  EXPECT_EQ(diario.marcas.front(), "2026-01-01T00:00:00Z");
  EXPECT_EQ(pmsets(), std::vector<Args>{kNormal});

  e.avanzarHasta(4.99);
  EXPECT_EQ(pmsets().size(), 1u);
  // The first tick reads the system's sleep minutes; nothing changes, nothing is written.
  e.avanzarHasta(5);
  EXPECT_EQ(pmsets(), (std::vector<Args>{kNormal, kCustom}));
  // Ticks at 25, 45, … 285 find the reading fresh; the one at 305 reads it again.
  e.avanzarHasta(304.99);
  EXPECT_EQ(pmsets().size(), 2u);
  e.avanzarHasta(305);
  EXPECT_EQ(pmsets().size(), 3u);
  EXPECT_EQ(diario.lineas.size(), 2u);
  EXPECT_EQ(diario.marcas.back(), "2026-01-01T00:00:00Z");
}

TEST_F(ZevadiziTest, ConfigurarLaMantieneDespiertaYRepetirloNoCorreNada) {
  z.arrancar();
  auto cliente = conectar();
  auto linea = configurar(true, 15, 60, 20);
  EXPECT_EQ(linea,
            "activo=true accion=despierta tapa=abierta enchufada=true bateria=100 sinUso=0 "
            "sistema=10 otraApp=false bateriaMin=15 enchufeMin=60 corte=20");
  EXPECT_EQ(diario.lineas.back(), "despierta (tapa abierta, enchufada, sin uso 0 s)");
  EXPECT_EQ(pmsets(), (std::vector<Args>{kNormal, kCustom, kDespierta}));

  // Three ticks and the same configuration a minute later: not a process, not a line.
  int procesos = e.procesos.iniciados();
  auto lineas = diario.lineas.size();
  e.avanzar(60);
  EXPECT_TRUE(configurar(true, 15, 60, 20).starts_with("activo=true accion=despierta "));
  EXPECT_EQ(e.procesos.iniciados(), procesos);
  EXPECT_EQ(diario.lineas.size(), lineas);

  // Switched off: normal, applied and logged once.
  configurar(false, 15, 60, 20);
  e.avanzar(100);
  EXPECT_EQ(std::count(diario.lineas.begin(), diario.lineas.end(),
                       "normal (tapa abierta, enchufada, sin uso 60 s)"),
            1);
  EXPECT_EQ(pmsets().back(), kNormal);
}

// Nothing keeps the machine awake when the power command cannot run: the status line says so
// until a command acts again.
TEST_F(ZevadiziTest, SinComandoDeEnergiaLaLineaDiceQueNoControlaElReposo) {
  e.sistema.fijarPmset(std::nullopt);
  z.arrancar();
  auto cliente = conectar();
  EXPECT_TRUE(configurar(true, 15, 60, 20).ends_with(" corte=20 controlaReposo=false"));
  e.sistema.fijarPmset("");
  EXPECT_TRUE(estado().ends_with(" controlaReposo=false"));  // no command has run since
  EXPECT_TRUE(configurar(false, 15, 60, 20).ends_with(" corte=20")) << estado();
  EXPECT_EQ(pmsets().back(), kNormal);
}

TEST_F(ZevadiziTest, LaConfiguracionSeAcotaYElEstadoDiceLoGuardado) {
  z.arrancar();
  EXPECT_EQ(estado(),
            "activo=false accion=normal tapa=abierta enchufada=true bateria=100 sinUso=0 "
            "sistema=10 otraApp=false bateriaMin=15 enchufeMin=60 corte=20");
  // Without a client the feature is not on, whatever was configured.
  auto linea = configurar(true, -3, 0, 150);
  EXPECT_TRUE(linea.starts_with("activo=false accion=normal ")) << linea;
  EXPECT_TRUE(linea.ends_with(" bateriaMin=0 enchufeMin=0 corte=90")) << linea;
  EXPECT_TRUE(configurar(true, 5, 0, 0).ends_with(" bateriaMin=5 enchufeMin=0 corte=0"));
  EXPECT_TRUE(configurar(true, 5, 0, 90).ends_with(" corte=90"));
  EXPECT_TRUE(z.activo());
}

TEST_F(ZevadiziTest, ConLaTapaCerradaDuermeAlLimiteYTrasDespertarCuentaDeNuevo) {
  z.arrancar();
  auto cliente = conectar();
  configurar(true, 5, 60, 0);
  e.avanzarHasta(10);
  cerrarTapaConBateria(80);
  // The tick at 25 is the first to see the lid closed; 300 s after it comes the one at 325.
  e.avanzarHasta(324.99);
  EXPECT_EQ(diario.lineas.back(), "despierta (tapa abierta, enchufada, sin uso 0 s)");
  e.avanzarHasta(325);
  EXPECT_EQ(diario.lineas.back(), "dormirYa (tapa cerrada, batería 80 %, sin uso 315 s)");
  auto p = pmsets();
  EXPECT_EQ((std::vector<Args>(p.end() - 2, p.end())), (std::vector<Args>{kNormal, kDormir}));

  // It woke with the lid still closed: the next tick starts a new closing, and the machine gets
  // its five minutes again.
  e.avanzarHasta(345);
  EXPECT_EQ(diario.lineas.back(), "despierta (tapa cerrada, batería 80 %, sin uso 335 s)");
  e.avanzarHasta(644.99);
  EXPECT_EQ(diario.lineas.back(), "despierta (tapa cerrada, batería 80 %, sin uso 335 s)");
  e.avanzarHasta(645);
  EXPECT_EQ(diario.lineas.back(), "dormirYa (tapa cerrada, batería 80 %, sin uso 635 s)");
  EXPECT_EQ(veces(kDormir), 2);
}

TEST_F(ZevadiziTest, BajoElCorteDuermeUnaSolaVezPorCambio) {
  z.arrancar();
  auto cliente = conectar();
  cerrarTapaConBateria(10);
  configurar(true, 15, 60, 20);
  EXPECT_EQ(diario.lineas.back(), "dormirYa (tapa cerrada, batería 10 %, sin uso 0 s)");
  // The decision stays dormirYa tick after tick; the sleep command is not sent again.
  e.avanzar(600);
  EXPECT_EQ(veces(kDormir), 1);
  EXPECT_EQ(diario.lineas.back(), "dormirYa (tapa cerrada, batería 10 %, sin uso 0 s)");
}

TEST_F(ZevadiziTest, SoloElCierreDelClienteActualVuelveANormal) {
  z.arrancar();
  auto primero = conectar();
  configurar(true, 15, 60, 20);
  auto segundo = conectar();
  EXPECT_EQ(primero->invalidado, 1);
  EXPECT_EQ(z.cliente(), segundo.get());

  auto procesos = e.procesos.iniciados();
  auto lineas = diario.lineas.size();
  z.desconectado(*primero);
  EXPECT_EQ(z.cliente(), segundo.get());
  EXPECT_EQ(e.procesos.iniciados(), procesos);
  EXPECT_EQ(diario.lineas.size(), lineas);

  z.desconectado(*segundo);
  EXPECT_EQ(z.cliente(), nullptr);
  EXPECT_EQ(diario.lineas.back(), "normal (Tramola se desconectó)");
  EXPECT_EQ(pmsets().back(), kNormal);
  // The configuration stays; without a client the decision is normal, already applied.
  e.avanzar(60);
  EXPECT_TRUE(z.activo());
  EXPECT_EQ(diario.lineas.back(), "normal (Tramola se desconectó)");
  EXPECT_EQ(pmsets().back(), kNormal);
}

TEST_F(ZevadiziTest, ElTiempoDesdeElCierreEmpiezaEnLaPrimeraLecturaCerrada) {
  e.sistema.tapaCerrada = true;
  EXPECT_EQ(z.leerEntrada().segundosDesdeCierre, 0);
  e.avanzar(20);
  EXPECT_EQ(z.leerEntrada().segundosDesdeCierre, 20);
  e.sistema.tapaCerrada = false;
  EXPECT_EQ(z.leerEntrada().segundosDesdeCierre, 0);
  e.avanzar(20);
  e.sistema.tapaCerrada = true;
  EXPECT_EQ(z.leerEntrada().segundosDesdeCierre, 0);
  e.avanzar(5);
  EXPECT_EQ(z.leerEntrada().segundosDesdeCierre, 5);
}

TEST_F(ZevadiziTest, LosMinutosDelSistemaSeGuardan300SegundosPorFuente) {
  e.sistema.fijarPmset("Battery Power:\n sleep 3\nAC Power:\n sleep 25\n");
  EXPECT_EQ(z.leerMinutosSistema(true), 25);
  e.avanzar(299);
  EXPECT_EQ(z.leerMinutosSistema(true), 25);
  EXPECT_EQ(pmsets().size(), 1u);
  // The other source reads again and replaces what was kept.
  EXPECT_EQ(z.leerMinutosSistema(false), 3);
  EXPECT_EQ(z.leerMinutosSistema(true), 25);
  EXPECT_EQ(pmsets().size(), 3u);

  // No pmset at all: the fallbacks, kept as long as a reading.
  e.sistema.fijarPmset(std::nullopt);
  e.avanzar(300);
  EXPECT_EQ(z.leerMinutosSistema(true), 10);
  e.sistema.fijarPmset("AC Power:\n sleep 25\n");
  e.avanzar(299);
  EXPECT_EQ(z.leerMinutosSistema(true), 10);
  EXPECT_EQ(z.leerMinutosSistema(false), 2);
}

TEST(SalidaPmset, SeccionesLineasYNumeros) {
  const std::string dos =
      "Battery Power:\n displaysleep         2\n sleep                1\n"
      "AC Power:\n displaysleep         10\n sleep                0\n";
  struct Caso {
    std::string salida;
    bool enchufada;
    std::optional<std::int64_t> minutos;
  };
  const Caso casos[] = {
      {dos, false, 2},  // the scan stops at the next section's header
      {dos, true, 10},
      {"AC Power:\n sleep                1 (sleep prevented by coreaudiod)\n", true, 1},
      {"AC Power:\n womp 1\n hibernatemode 3\n", true, 0},
      {"Battery Power:\n sleep 4\n", true, std::nullopt},
      {"", false, std::nullopt},
      {"ac power:\n sleep 4\n", true, std::nullopt},
      // A later line overwrites an earlier one; a second word that is not a number is skipped.
      {"AC Power:\n sleep 4\n sleep 6\n displaysleep x\n displaysleep\n", true, 6},
      {"AC Power:\n sleep -5\n", true, 0},
      // Signs are read as printed: the larger of two negatives is negative.
      {"AC Power:\n sleep -5\n displaysleep -3\n", true, -3},
      {"AC Power:\n sleep 99999999999999999999\n", true, 0},
      {"AC Power:\n\n\n   sleep    7   \n", true, 7},
      {"AC Power:\n sleep 7\n\xff\n", true, std::nullopt},  // not UTF-8: nothing at all
      {"AC Power: sleep 8\n", true, 8},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(minutosEnSalidaPmset(c.salida, c.enchufada), c.minutos) << c.salida;
  }
}

class AvisosMemoria final : public RegistroSistema {
 public:
  void escribir(std::string_view linea) override { lineas.emplace_back(linea); }
  std::vector<std::string> lineas;
};

TEST(AvisosRechazo, UnaLineaPorUsuarioYMinutoConLaCuentaDeLoCallado) {
  sim::Escritorio e;
  AvisosMemoria avisos;
  AvisosRechazo rechazos(e.cola, avisos);
  using Lineas = std::vector<std::string>;
  const std::string nadie =
      "tramola-zevadizi: conexión rechazada: el usuario 65534 no está permitido";
  const std::string otro =
      "tramola-zevadizi: conexión rechazada: el cliente no ejecuta /bin/tramola";

  // A flood from one user, and another user refused once in the middle of it.
  for (int i = 0; i < 20000; ++i) {
    rechazos.rechazado(65534, "el usuario 65534 no está permitido");
    if (i == 10) rechazos.rechazado(1000, "el cliente no ejecuta /bin/tramola");
  }
  EXPECT_EQ(avisos.lineas, (Lineas{nadie, otro}));
  e.avanzar(59.99);
  EXPECT_EQ(avisos.lineas.size(), 2u);
  // The minute ends: the count of what was left out, for the user who went on.
  e.avanzar(0.01);
  const std::string cuenta =
      "tramola-zevadizi: otras %s conexiones del usuario 65534 rechazadas "
      "en el último minuto (no se anotan una por una)";
  auto conCuenta = [&](const std::string& n) {
    return std::string(cuenta).replace(cuenta.find("%s"), 2, n);
  };
  EXPECT_EQ(avisos.lineas, (Lineas{nadie, otro, conCuenta("19999")}));

  // Still at it: one line a minute.
  for (int i = 0; i < 5; ++i) rechazos.rechazado(65534, "el usuario 65534 no está permitido");
  EXPECT_EQ(avisos.lineas.size(), 3u);
  e.avanzar(60);
  EXPECT_EQ(avisos.lineas.back(), conCuenta("5"));
  // A quiet minute ends the spell, without a line; the next refusal is told in full.
  e.avanzar(60);
  EXPECT_EQ(avisos.lineas.size(), 4u);
  rechazos.rechazado(65534, "el usuario 65534 no está permitido");
  rechazos.rechazado(1000, "el cliente no ejecuta /bin/tramola");
  EXPECT_EQ(avisos.lineas, (Lineas{nadie, otro, conCuenta("19999"), conCuenta("5"), nadie, otro}));

  // A peer the kernel said nothing about counts as one more user.
  for (int i = 0; i < 3; ++i) {
    rechazos.rechazado(std::nullopt, "no se pudieron leer las credenciales del cliente");
  }
  e.avanzar(60);
  EXPECT_EQ(Lineas(avisos.lineas.begin() + 6, avisos.lineas.end()),
            (Lineas{"tramola-zevadizi: conexión rechazada: no se pudieron leer las credenciales "
                    "del cliente",
                    "tramola-zevadizi: otras 2 conexiones de un usuario desconocido rechazadas en "
                    "el último minuto (no se anotan una por una)"}));
}

TEST(MarcaIso8601, SegundosEnterosEnUtc) {
  EXPECT_EQ(marcaIso8601(0), "2001-01-01T00:00:00Z");
  EXPECT_EQ(marcaIso8601(762530709.9), "2025-03-01T14:05:09Z");
  EXPECT_EQ(marcaIso8601(-1.5), "2000-12-31T23:59:58Z");
}

}  // namespace
}  // namespace tramola
