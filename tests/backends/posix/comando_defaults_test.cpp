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

TEST_F(ComandoDefaultsTest, WriteTomaLiteralesJsonOTextoYReadLosMuestraComoJson) {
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
  struct Caso {
    std::vector<std::string> args;
    std::string uso;
  };
  const Caso casos[] = {
      {{"--help"}, "Uso: tramola defaults ORDEN"},
      {{"-h"}, "Uso: tramola defaults ORDEN"},
      {{"read", "--help"}, "Uso: tramola defaults read"},
      {{"write", "-h"}, "Uso: tramola defaults write"},
      {{"delete", "--help"}, "Uso: tramola defaults delete"},
      // Wherever it comes after the order, before --, and whatever else is there.
      {{"write", "--help", "x"}, "Uso: tramola defaults write"},
      {{"write", "x", "--help"}, "Uso: tramola defaults write"},
      {{"read", "x", "y", "-h"}, "Uso: tramola defaults read"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto s = correr(c.args);
    EXPECT_EQ(s.estado, 0);
    EXPECT_TRUE(s.out.starts_with(c.uso)) << s.out;
    EXPECT_EQ(s.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, UnaOpcionDondeVaLaClaveSeRechazaYNoSeGuardaNada) {
  const std::vector<std::string> casos[] = {
      {"write", "-x", "1"},
      {"write", "--json", "x", "1"},
      {"read", "--todo"},
      {"delete", "-"},
  };
  for (const auto& args : casos) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto s = correr(args);
    EXPECT_EQ(s.estado, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_TRUE(s.err.starts_with("tramola defaults: opción desconocida \"" + args[1] + "\""))
        << s.err;
    EXPECT_NE(s.err.find("\nUso: tramola defaults " + args[0]), std::string::npos) << s.err;
  }
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, TrasDobleGuionClaveYValorVanTalCual) {
  EXPECT_EQ(correr({"write", "--", "-x", "1"}).estado, 0);
  EXPECT_EQ(correr({"write", "--", "--help", "-h"}).estado, 0);
  EXPECT_EQ(correr({"write", "y", "--", "--"}).estado, 0);
  EXPECT_EQ(correr({"write", "z", "-1"}).estado, 0);  // a value may begin with a dash anyway
  EXPECT_EQ(guardados(), (Diccionario{{"-x", 1}, {"--help", "-h"}, {"y", "--"}, {"z", -1}}));

  auto r = correr({"read", "--", "--help"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.out, "\"-h\"\n");
  EXPECT_EQ(correr({"delete", "--", "-x"}).estado, 0);
  EXPECT_EQ(correr({"read", "--", "-x"}).estado, 1);
}

TEST_F(ComandoDefaultsTest, ElMalUsoExplicaElErrorMuestraElUsoYSaleConDos) {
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
      {{"write", "--", "a", "b", "c"},
       "tramola defaults: \"write\" espera CLAVE VALOR y recibió 3 argumentos."},
      {{"delete"}, "tramola defaults: \"delete\" espera CLAVE y recibió 0 argumentos."},
      {{"read", ""}, "tramola defaults: la clave no puede estar vacía."},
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
