/*
 * Runs the defaults command inside the test process and checks its exit status, both output
 * streams and what ends up in the settings file. The fixture points the configuration folder at a
 * temporary one, so the command and the stores opened by the tests meet only through that file.
 * Status 0 means done, 1 a key that is not saved or a failed save, and 2 a request that was
 * refused. Refused requests must leave the file as it was, or absent if nothing had been written.
 */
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

// What one run leaves behind. The two streams are kept apart because the tests check which of them
// each message goes to.
struct Salida {
  int estado;
  std::string out;
  std::string err;
};

class ComandoDefaultsTest : public ::testing::Test {
 protected:
  // These three members are initialised in the order they are declared, and that order matters:
  // the folder must exist before the variable can name it, and the variable must be set before the
  // settings path is worked out. Reordering them could aim the tests at the user's own settings.
  posix::prueba::CarpetaTemporal tmp;
  posix::prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
  std::string ruta = posix::rutaArchivoAjustes();

  Salida correr(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int estado = ejecutarComandoDefaults(args, out, err);
    return {estado, out.str(), err.str()};
  }
  // Opens a new store on each call, so the answer comes from the file as it is now and not from
  // the memory of a store opened earlier.
  Diccionario guardados() {
    posix::NotificacionesPosix n;
    RegistroMemoria r;
    return posix::AlmacenArchivo(ruta, n, r).guardados();
  }
};

// `n` arrays one inside the other: a value of n levels, the deepest n levels below its key.
std::string anidado(int n) {
  // For example, anidado(2) gives "[[]]".
  return std::string(static_cast<std::size_t>(n), '[') +
         std::string(static_cast<std::size_t>(n), ']');
}

TEST_F(ComandoDefaultsTest, WriteTomaLiteralesJsonOTextoYReadLosMuestraComoJson) {
  // The text typed, the value expected in the store and the JSON that read prints are separate
  // columns because they can differ: hola is typed bare, stored as text and printed with quotes.
  struct Caso {
    std::string clave;
    std::string escrito;
    Valor guardado;
    std::string leido;
  };
  // What parses as JSON keeps its type, and what does not, such as {roto, is stored as plain text.
  // Quotes typed around a text are JSON syntax and are not stored. Some keys repeat; that is fine
  // because each case is written and read back before the next one replaces it.
  const Caso casos[] = {
      {"TRSinMotor", "true", true, "true"},
      {"zonaBrillo", "0.3", 0.3, "0.3"},
      {"tapaMinutosBateria", "15", 15, "15"},
      {"atajosArchivos", "[]", Arreglo{}, "[]"},
      {"teclasF", R"({"5":"org.example.App"})", Diccionario{{"5", "org.example.App"}},
       R"({"5":"org.example.App"})"},
      {"carpetaUltimaDescarga", R"("entre comillas")", "entre comillas", R"("entre comillas")"},
      {"TRFeedPrueba", "hola", "hola", R"("hola")"},
      {"carpetaUltimaDescarga", "~/Escritorio", "~/Escritorio", R"("~/Escritorio")"},
      {"TRFeedPrueba", "{roto", "{roto", R"("{roto")"},
      {"carpetaUltimaDescarga", "", "", R"("")"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    auto w = correr({"write", c.clave, c.escrito});
    EXPECT_EQ(w.estado, 0);
    EXPECT_EQ(w.out + w.err, "");
    EXPECT_EQ(guardados()[c.clave], c.guardado);

    auto r = correr({"read", c.clave});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.out, c.leido + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ComandoDefaultsTest, ReadDeUnaClaveNoGuardadaSaleConUnoAunqueLaAppLaTengaRegistrada) {
  posix::NotificacionesPosix n;
  RegistroMemoria r;
  posix::AlmacenArchivo app(ruta, n, r);
  // A registered default lives in this store only. Writing another key puts something in the file,
  // so the read below fails for the missing key and not for want of a file.
  app.registrarValoresPorOmision({{"gestoBrillo", true}});
  app.escribir("otra", 1);

  auto s = correr({"read", "gestoBrillo"});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.err, "La clave \"gestoBrillo\" no está guardada.\n");
}

TEST_F(ComandoDefaultsTest, DeleteBorraCualquierClaveYNoFallaSiNoEstaba) {
  ASSERT_EQ(correr({"write", "TRSinMotor", "true"}).estado, 0);
  {
    // Keys the program does not know, as an old version or a hand edit leaves them.
    posix::NotificacionesPosix n;
    RegistroMemoria r;
    posix::AlmacenArchivo otro(ruta, n, r);
    // Written through the store because the command itself refuses to write keys it does not know.
    otro.escribir("queda", 1);
    otro.escribir("basura", "x");
  }
  EXPECT_EQ(correr({"delete", "TRSinMotor"}).estado, 0);
  EXPECT_EQ(correr({"read", "TRSinMotor"}).estado, 1);
  // Deleting the key a second time still succeeds: what counts is that it is gone afterwards.
  EXPECT_EQ(correr({"delete", "TRSinMotor"}).estado, 0);
  EXPECT_EQ(correr({"delete", "basura"}).estado, 0);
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
  // Help wins before anything is carried out, so even the write cases have created no file.
  EXPECT_FALSE(std::filesystem::exists(ruta));
  // As deep as the file allows is not a depth error: what refuses it is the key's kind.
  auto s = correr({"write", "atajosArchivos", anidado(64)});
  // Sixty-four levels is the last depth let through. The value is then refused because this key
  // takes a list of dictionaries and the outer list holds another list.
  EXPECT_EQ(s.estado, 2);
  EXPECT_TRUE(s.err.starts_with("tramola defaults: \"atajosArchivos\" espera")) << s.err;
}

TEST_F(ComandoDefaultsTest, UnaOpcionDondeVaLaClaveSeRechazaYNoSeGuardaNada) {
  // The second word of each case stands where the key goes, and a leading dash is enough to make
  // it an option, even a dash alone. The checks below use that word in the error and the first
  // word to find the usage of the right order.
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
  // No key the program reads begins with a dash, but one may have landed in the file by other
  // means: after "--" it is named as it is, and can be removed.
  posix::prueba::escribirArchivo(ruta, R"({"-x": 1, "--help": 2})");
  // Only the first "--" ends the options; the last one is the value and is stored as text.
  EXPECT_EQ(correr({"write", "--", "TRFeedPrueba", "--"}).estado, 0);
  EXPECT_EQ(correr({"write", "carpetaUltimaDescarga", "-c"}).estado, 0);  // a value, not an option
  EXPECT_EQ(correr({"write", "--", "-x", "1"}).estado, 2);                // still an unknown key
  EXPECT_EQ(correr({"delete", "--", "-x"}).estado, 0);
  EXPECT_EQ(correr({"delete", "--", "--help"}).estado, 0);
  // The two keys seeded by hand are gone, and the refused write of "-x" added nothing.
  EXPECT_EQ(guardados(), (Diccionario{{"TRFeedPrueba", "--"}, {"carpetaUltimaDescarga", "-c"}}));
  auto r = correr({"read", "--", "TRFeedPrueba"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.out, "\"--\"\n");
}

TEST_F(ComandoDefaultsTest, ElMalUsoExplicaElErrorMuestraElUsoYSaleConDos) {
  const std::string kMuyHondo =
      "tramola defaults: el valor anida más de 64 niveles, más de lo que admite el archivo de "
      "ajustes.";
  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;
  };
  // The argument count leaves out the order and the "--" marker, so "write -- a b c" reports 3,
  // and the noun turns singular only for 1. Bytes that are not valid UTF-8 are shown escaped when
  // the key is quoted back. The last case is one dictionary level plus 64 lists, 65 in all, so it
  // passes the bound although the inner value alone would fit.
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
    // Only the common start of the usage is looked for, since some cases have no valid order whose
    // own usage could be shown.
    EXPECT_NE(s.err.find("\nUso: tramola defaults"), std::string::npos) << s.err;
  }
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, LasLineasDelAlmacenSalenPorElErrorYUnFalloDeGuardadoSaleConUno) {
  std::filesystem::create_directories(std::filesystem::path(ruta).parent_path());
  posix::prueba::escribirArchivo(ruta, "{roto");
  // A file that cannot be parsed counts as having nothing saved: the store's complaint comes first
  // and then the usual answer for a missing key, both on the error stream.
  auto r = correr({"read", "gestoBrillo"});
  EXPECT_EQ(r.estado, 1);
  EXPECT_TRUE(r.err.starts_with("Tramola: el archivo de ajustes " + ruta + " no se pudo leer ("))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("\nLa clave \"gestoBrillo\" no está guardada.\n")) << r.err;

  // A plain file now sits where the settings folder should be, so creating the folder fails
  // whatever permissions the test runs with.
  std::filesystem::remove_all(std::filesystem::path(ruta).parent_path());
  posix::prueba::escribirArchivo(std::filesystem::path(ruta).parent_path(), "no es carpeta");
  // Key and value are both valid here, so the status is 1 for the failed save and not 2 for bad
  // usage.
  auto w = correr({"write", "gestoBrillo", "false"});
  EXPECT_EQ(w.estado, 1);
  EXPECT_EQ(w.err,
            "Tramola: no se pudo guardar el ajuste \"gestoBrillo\": no se pudo crear la carpeta " +
                std::filesystem::path(ruta).parent_path().string() + " (Not a directory)\n");
}

TEST_F(ComandoDefaultsTest, UnaClaveQueTramolaNoConoceSeRechazaNombrandoLasConocidas) {
  const std::vector<std::string> pedidos[] = {
      {"read", "zonabrillo"},
      {"write", "zonabrillo", "0.3"},
      {"read", "noExiste"},
  };
  for (const auto& p : pedidos) {
    SCOPED_TRACE(p[1]);
    auto s = correr(p);
    EXPECT_EQ(s.estado, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_TRUE(s.err.starts_with("tramola defaults: \"" + p[1] + "\" no es una clave de Tramola."))
        << s.err;
    // The line break and indent before the name, and the space after it, make this match a whole
    // entry of the list and not part of a longer key.
    for (const char* conocida : {"gestoClickMedio", "zonaBrillo", "teclasF", "TRSinMotor"}) {
      EXPECT_NE(s.err.find(std::string("\n  ") + conocida + " "), std::string::npos) << conocida;
    }
  }
  // A key that differs only in case from a known one gets a suggestion; one that resembles none
  // gets only the list.
  EXPECT_NE(correr({"read", "zonabrillo"}).err.find("¿Quisiste decir \"zonaBrillo\"?"),
            std::string::npos);
  EXPECT_EQ(correr({"read", "noExiste"}).err.find("Quisiste"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(ruta));
}

TEST_F(ComandoDefaultsTest, WriteRechazaUnValorQueLaClaveNoEsperaSinTocarLoGuardado) {
  // Saved first so that the last check can show that the refusals left it alone.
  ASSERT_EQ(correr({"write", "zonaBrillo", "0.3"}).estado, 0);
  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;
  };
  // Values are not converted to fit the key: 1 is not a boolean, and 2024 parses as a number, so a
  // text key refuses it and explains the quoting. The number 8650752 is 262144 + 8388608; the
  // first part is allowed and the second is not among the four listed, so the sum is refused.
  const Caso casos[] = {
      {{"gestoBrillo", "sí"}, "\"gestoBrillo\" espera true o false; recibió \"sí\"."},
      {{"gestoBrillo", "1"}, "\"gestoBrillo\" espera true o false; recibió 1."},
      {{"zonaBrillo", "0.7"}, "\"zonaBrillo\" espera un número de 0.05 a 0.5; recibió 0.7."},
      {{"tapaMinutosBateria", "-1"},
       "\"tapaMinutosBateria\" espera un entero desde 0; recibió -1."},
      {{"tapaBateriaMinima", "20.5"},
       "\"tapaBateriaMinima\" espera un entero de 0 a 100; recibió 20.5."},
      {{"atajosVentanasTeclas", "8650752"},
       "\"atajosVentanasTeclas\" espera uno o más de 131072, 262144, 524288 y 1048576, sumados; "
       "recibió 8650752."},
      {{"teclasF", R"({"5":7})"}, R"("teclasF" espera un diccionario de textos; recibió {"5":7}.)"},
      {{"atajosArchivos", "{}"},
       "\"atajosArchivos\" espera una lista de diccionarios; recibió {}."},
      {{"carpetaUltimaDescarga", "2024"},
       "\"carpetaUltimaDescarga\" espera un texto; recibió 2024. Para guardarlo como texto, "
       "escribilo entre comillas: '\"2024\"'."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    std::vector<std::string> args = {"write"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto s = correr(args);
    EXPECT_EQ(s.estado, 2);
    EXPECT_EQ(s.out, "");
    // The whole text is compared: a value of the wrong kind gets one line, without the usage that
    // follows bad syntax.
    EXPECT_EQ(s.err, "tramola defaults: " + c.mensaje + "\n");
  }
  EXPECT_EQ(guardados(), (Diccionario{{"zonaBrillo", 0.3}}));
}

TEST_F(ComandoDefaultsTest, LaAyudaListaCadaClaveConSuValorPorOmision) {
  auto s = correr({"--help"});
  // The spaces are part of the check, as they line up the columns of key, default and kind. A key
  // with no default shows (ninguno) in its column.
  EXPECT_NE(s.out.find("\n  zonaBrillo                   0.2         un número de 0.05 a 0.5\n"),
            std::string::npos)
      << s.out;
  EXPECT_NE(s.out.find("\n  TRFeedPrueba                 (ninguno)   un texto\n"),
            std::string::npos);
}

TEST_F(ComandoDefaultsTest, UnaAppEnMarchaSeEnteraDeLoQueEscribeElComando) {
  posix::BuclePosix bucle;
  posix::NotificacionesPosix n;
  RegistroMemoria r;
  posix::AlmacenArchivo app(ruta, n, r);
  int avisos = 0;
  auto obs = n.observar(Notificacion::ajustesCambiados, [&] { ++avisos; });
  // The watch must be in place before the command writes. The command gets neither this store nor
  // its notifier, so the change can reach the app only through the file.
  app.vigilar(bucle);

  ASSERT_EQ(correr({"write", "TRSinMotor", "true"}).estado, 0);
  // The watch is served while the loop runs, so the new value is waited for here, for five seconds
  // at most.
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return app.booleano("TRSinMotor"); }, 5.0));
  EXPECT_EQ(avisos, 1);
}

}  // namespace
}  // namespace tramola
