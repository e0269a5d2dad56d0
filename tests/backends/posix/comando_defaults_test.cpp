#include "main/comando_defaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "backends/posix/utiles_posix.h"

namespace tramola {
namespace {

using posix::prueba::RegistroMemoria;

struct Salida {
  int estado;
  std::string out;
  std::string err;
};

class ComandoDefaultsTest : public ::testing::Test {
 protected:
  posix::prueba::CarpetaTemporal tmp;
  posix::prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
  std::string ruta = posix::rutaArchivoAjustes();

  Salida correr(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int estado = ejecutarComandoDefaults(args, out, err);
    return {estado, out.str(), err.str()};
  }
  Diccionario guardados() {
    posix::NotificacionesPosix n;
    RegistroMemoria r;
    return posix::AlmacenArchivo(ruta, n, r).guardados();
  }
};

// `n` arrays one inside the other: a value of n levels, the deepest n levels below its key.
std::string anidado(int n) {
  return std::string(static_cast<std::size_t>(n), '[') +
         std::string(static_cast<std::size_t>(n), ']');
}

TEST_F(ComandoDefaultsTest, WriteTomaLiteralesJsonOTextoYReadLosMuestraComoJson) {
  Valor hondo = Arreglo{};
  for (int i = 1; i < 64; ++i) hondo = Arreglo{hondo};
  struct Caso {
    std::string escrito;
    Valor guardado;
    std::string leido;
  };
  const Caso casos[] = {
      {"true", true, "true"},
      {"0.3", 0.3, "0.3"},
      {"15", 15, "15"},
      {"-1", -1, "-1"},
      {"[]", Arreglo{}, "[]"},
      {R"({"5":"org.example.App"})", Diccionario{{"5", "org.example.App"}},
       R"({"5":"org.example.App"})"},
      {R"("entre comillas")", "entre comillas", R"("entre comillas")"},
      {"hola", "hola", R"("hola")"},
      {"~/Escritorio", "~/Escritorio", R"("~/Escritorio")"},
      {"{roto", "{roto", R"("{roto")"},
      {"", "", R"("")"},
      {anidado(64), hondo, anidado(64)},  // as deep as the file allows
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    auto w = correr({"write", "clave", c.escrito});
    EXPECT_EQ(w.estado, 0);
    EXPECT_EQ(w.out + w.err, "");
    EXPECT_EQ(guardados()["clave"], c.guardado);

    auto r = correr({"read", "clave"});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.out, c.leido + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ComandoDefaultsTest, ReadDeUnaClaveNoGuardadaSaleConUnoAunqueLaAppLaTengaRegistrada) {
  posix::NotificacionesPosix n;
  RegistroMemoria r;
  posix::AlmacenArchivo app(ruta, n, r);
  app.registrarValoresPorOmision({{"gestoBrillo", true}});
  app.escribir("otra", 1);

  auto s = correr({"read", "gestoBrillo"});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.err, "La clave \"gestoBrillo\" no está guardada.\n");
}

TEST_F(ComandoDefaultsTest, DeleteBorraYNoFallaSiNoEstaba) {
  ASSERT_EQ(correr({"write", "TRSinMotor", "true"}).estado, 0);
  ASSERT_EQ(correr({"write", "queda", "1"}).estado, 0);
  EXPECT_EQ(correr({"delete", "TRSinMotor"}).estado, 0);
  EXPECT_EQ(correr({"read", "TRSinMotor"}).estado, 1);
  EXPECT_EQ(correr({"delete", "TRSinMotor"}).estado, 0);
  EXPECT_EQ(guardados(), (Diccionario{{"queda", 1}}));
}

TEST_F(ComandoDefaultsTest, LaAyudaVaALaSalidaNormalSolaYTrasCadaOrden) {
  const std::vector<std::string> pedidos[] = {
      {"--help"}, {"-h"}, {"read", "--help"}, {"write", "-h"}, {"delete", "--help"},
  };
  for (const auto& p : pedidos) {
    SCOPED_TRACE(p.size() == 1 ? p[0] : p[0] + " " + p[1]);
    auto s = correr(p);
    EXPECT_EQ(s.estado, 0);
    EXPECT_TRUE(s.out.starts_with("Uso: tramola defaults")) << s.out;
    if (p.size() == 2) {
      EXPECT_TRUE(s.out.starts_with("Uso: tramola defaults " + p[0]));
    }
    EXPECT_EQ(s.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, ElMalUsoExplicaElErrorMuestraElUsoYSaleConDos) {
  const std::string kMuyHondo =
      "tramola defaults: el valor anida más de 64 niveles, más de lo que admite el archivo de "
      "ajustes.";
  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;
  };
  const Caso casos[] = {
      {{}, "tramola defaults: falta la orden"},
      {{"leer", "x"}, "tramola defaults: orden desconocida \"leer\"."},
      {{"--version"}, "tramola defaults: opción desconocida \"--version\"."},
      {{"--help", "read"}, "tramola defaults: la ayuda no lleva argumentos."},
      {{"read"}, "tramola defaults: \"read\" espera CLAVE y recibió 0 argumentos."},
      {{"read", "a", "b"}, "tramola defaults: \"read\" espera CLAVE y recibió 2 argumentos."},
      {{"write", "a"}, "tramola defaults: \"write\" espera CLAVE VALOR y recibió 1 argumento."},
      {{"delete"}, "tramola defaults: \"delete\" espera CLAVE y recibió 0 argumentos."},
      {{"read", ""}, "tramola defaults: la clave no puede estar vacía."},
      {{"write", "k\xFF", "uno"},
       "tramola defaults: la clave \"k\\xFF\" no es texto UTF-8 válido."},
      {{"read", "k\xFF"}, "tramola defaults: la clave \"k\\xFF\" no es texto UTF-8 válido."},
      {{"delete", "k\xC3"}, "tramola defaults: la clave \"k\\xC3\" no es texto UTF-8 válido."},
      {{"write", "k", "uno\xFF"}, "tramola defaults: el valor no es texto UTF-8 válido."},
      {{"write", "k", "\"uno\xFF\""}, "tramola defaults: el valor no es texto UTF-8 válido."},
      // One message for any depth past the bound, whether or not the value alone is too deep.
      {{"write", "k", anidado(65)}, kMuyHondo},
      {{"write", "k", anidado(66)}, kMuyHondo},
      {{"write", "k", anidado(1000)}, kMuyHondo},
      {{"write", "k", R"({"a":)" + anidado(64) + "}"}, kMuyHondo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    auto s = correr(c.args);
    EXPECT_EQ(s.estado, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_TRUE(s.err.starts_with(c.mensaje)) << s.err;
    EXPECT_NE(s.err.find("\nUso: tramola defaults"), std::string::npos) << s.err;
  }
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, LasLineasDelAlmacenSalenPorElErrorYUnFalloDeGuardadoSaleConUno) {
  std::filesystem::create_directories(std::filesystem::path(ruta).parent_path());
  posix::prueba::escribirArchivo(ruta, "{roto");
  auto r = correr({"read", "x"});
  EXPECT_EQ(r.estado, 1);
  EXPECT_TRUE(r.err.starts_with("Tramola: el archivo de ajustes " + ruta + " no se pudo leer ("))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("\nLa clave \"x\" no está guardada.\n")) << r.err;

  std::filesystem::remove_all(std::filesystem::path(ruta).parent_path());
  posix::prueba::escribirArchivo(std::filesystem::path(ruta).parent_path(), "no es carpeta");
  auto w = correr({"write", "x", "1"});
  EXPECT_EQ(w.estado, 1);
  EXPECT_EQ(w.err, "Tramola: no se pudo guardar el ajuste \"x\": Not a directory\n");
}

TEST_F(ComandoDefaultsTest, UnaAppEnMarchaSeEnteraDeLoQueEscribeElComando) {
  posix::BuclePosix bucle;
  posix::NotificacionesPosix n;
  RegistroMemoria r;
  posix::AlmacenArchivo app(ruta, n, r);
  int avisos = 0;
  auto obs = n.observar(Notificacion::ajustesCambiados, [&] { ++avisos; });
  app.vigilar(bucle);

  ASSERT_EQ(correr({"write", "TRSinMotor", "true"}).estado, 0);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return app.booleano("TRSinMotor"); }, 5.0));
  EXPECT_EQ(avisos, 1);
}

}  // namespace
}  // namespace tramola
