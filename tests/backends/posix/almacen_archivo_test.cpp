/*
 * Tests the JSON settings store against real files in a scratch folder: reading, saving, setting
 * broken files aside, following links, saving as another user, and noticing changes made by
 * others. The base fixture opens stores on one path and shares with them a notification hub, a log
 * kept in memory and a notice counter, so a test can check disk, memory, log and notices after
 * each step. Opening a second store on the same path is how most tests prove what reached the
 * disk. Some tests fork child processes to race writers or kill them in the middle of a save. The
 * derived fixture adds an event loop and a second, unwatched store that plays the other process;
 * changes on disk reach the watched store when the loop runs.
 */
#include "backends/posix/almacen_archivo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "backends/posix/archivo_atomico.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "backends/posix/utiles_posix.h"
#include "json/escritura_json.h"
#include "json/valor_json.h"

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using prueba::escribirArchivo;
using prueba::leerArchivo;
using prueba::nombresEn;
using prueba::RegistroMemoria;

// Limit for each wait on the event loop here. The waits return once their condition holds and are
// asserted, so running out of time fails the test.
constexpr double kPlazo = 5.0;

// "<file>.ilegible-YYYYMMDDTHHMMSSZ"
bool esNombreApartado(const std::string& ruta) {
  // Searched from the end of the path, so the folders before the file name cannot supply the
  // match.
  const std::string kMarca = "com.quorvane.Tramola.json.ilegible-";
  auto pos = ruta.rfind(kMarca);
  if (pos == std::string::npos) return false;
  auto sello = ruta.substr(pos + kMarca.size());
  // The length is checked first, so positions 8 and 15 exist when they are read. Eight date
  // digits, the T, six time digits and the Z make 16.
  if (sello.size() != 16 || sello[8] != 'T' || sello[15] != 'Z') return false;
  // Checks digits only, not ranges: a month of 99 would pass.
  for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) {
    if (sello[i] < '0' || sello[i] > '9') return false;
  }
  return true;
}

// Member order matters, since members are built from top to bottom: the variable must point at the
// scratch folder before the path is computed from it, and the hub and counter must exist before
// the observer that uses them. Destruction runs the other way, so the observer goes first.
class AlmacenArchivoTest : public ::testing::Test {
 protected:
  prueba::CarpetaTemporal tmp;
  prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
  std::string carpeta = tmp.ruta() + "/tramola";
  // Computed once, here. Tests that change the variable later do not move the file the fixture
  // works on.
  std::string ruta = rutaArchivoAjustes();
  NotificacionesPosix notificaciones;
  RegistroMemoria registro;
  // Counts notices from every store opened on the fixture's hub, whichever instance made the
  // change. Tests set it back to 0 after their preparation.
  int avisos = 0;
  Suscripcion observador =
      notificaciones.observar(Notificacion::ajustesCambiados, [this] { ++avisos; });

  // Each call gives a new store that has to take its contents from disk, while the hub and the log
  // are shared. A line logged by any of these instances therefore lands in the same `registro`.
  std::unique_ptr<AlmacenArchivo> abrir() {
    return std::make_unique<AlmacenArchivo>(ruta, notificaciones, registro);
  }
  // Writes the text directly, past the store, so it can be broken. The folder has to be made first
  // because no store may have run yet.
  void preparar(const std::string& texto) {
    std::filesystem::create_directories(carpeta);
    escribirArchivo(ruta, texto);
  }
  std::vector<std::string> apartados() const {
    std::vector<std::string> r;
    for (auto& n : nombresEn(carpeta)) {
      if (n.find(".ilegible-") != std::string::npos) r.push_back(carpeta + "/" + n);
    }
    return r;
  }
  // The one line about an unreadable file; `motivo` is the start of the reason, `sigue` what the
  // store goes on with.
  ::testing::AssertionResult esLineaIlegible(
      const std::string& linea, const std::string& motivo, const std::string& aparte,
      const std::string& sigue = " y se usan los valores por omisión") const {
    // Only the beginning and the end are compared. What lies between, such as the byte position in
    // a JSON error, may vary, so a caller can pass just "JSON no válido" as the reason.
    auto inicio = "Tramola: el archivo de ajustes " + ruta + " no se pudo leer (" + motivo;
    auto fin = "); quedó aparte como " + aparte + sigue;
    if (linea.starts_with(inicio) && linea.ends_with(fin)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unexpected line: " << linea;
  }
};

TEST_F(AlmacenArchivoTest, LaRutaSigueAXdgConfigHomeOAlHome) {
  struct Caso {
    std::optional<std::string> xdg;
    std::string esperada;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset: "relativa" gives the path under HOME,
  // not one relative to the working folder.
  const Caso casos[] = {
      {"/xdg", "/xdg/tramola/com.quorvane.Tramola.json"},
      {std::nullopt, "/casa/u/.config/tramola/com.quorvane.Tramola.json"},
      {"", "/casa/u/.config/tramola/com.quorvane.Tramola.json"},
      {"relativa", "/casa/u/.config/tramola/com.quorvane.Tramola.json"},
  };
  prueba::VariableEntorno home("HOME", "/casa/u");
  for (const auto& c : casos) {
    prueba::VariableEntorno v("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(rutaArchivoAjustes(), c.esperada) << c.xdg.value_or("(sin definir)");
  }
}

TEST_F(AlmacenArchivoTest, CadaTipoDeValorVuelveIgualEnUnaInstanciaNueva) {
  // Values chosen because a careless round trip would alter them. The largest 64-bit integer does
  // not fit a double exactly, 0.1 needs enough digits to come back the same, and the text carries
  // quotes, a backslash, line breaks and a control character.
  const Diccionario valores{
      {"verdadero", true},
      {"falso", false},
      {"cero", 0},
      {"negativo", -7},
      {"maximo", std::numeric_limits<std::int64_t>::max()},
      {"minimo", std::numeric_limits<std::int64_t>::min()},
      {"doble", 0.1},
      {"dobleEntero", 1.0},  // must stay a double, not turn into an integer
      {"dobleGrande", 1e300},
      {"vacio", ""},
      {"texto", "ñandú ⌘ \"comillas\" \\ barra\nlínea\ttab\x01"},
      {"arregloVacio", Arreglo{}},
      {"arreglo", Arreglo{1, "dos", 3.5, Arreglo{true}, Diccionario{{"x", 1}}}},
      {"diccionarioVacio", Diccionario{}},
      {"diccionario",
       Diccionario{{"5", "org.example.App"}, {"anidado", Diccionario{{"lista", Arreglo{}}}}}},
  };
  {
    // The first store is closed at the end of this block, so what follows can come only from the
    // file.
    auto almacen = abrir();
    for (const auto& [k, v] : valores) almacen->escribir(k, v);
    EXPECT_EQ(almacen->guardados(), valores);
  }
  auto fresco = abrir();
  EXPECT_EQ(fresco->guardados(), valores);
  for (const auto& [k, v] : valores) EXPECT_EQ(fresco->objeto(k), v) << k;
  EXPECT_TRUE(fresco->objeto("dobleEntero")->es<double>());
  EXPECT_TRUE(registro.lineas.empty());
  // One notice per write, 15 in all; opening the second store and reading from it adds none.
  EXPECT_EQ(avisos, static_cast<int>(valores.size()));
}

TEST_F(AlmacenArchivoTest, ElArchivoEsUnObjetoOrdenadoConSangriaDeDosYSoloLoPuedeLeerElUsuario) {
  auto almacen = abrir();
  almacen->escribir("b", 1);
  almacen->escribir("a", Arreglo{true});
  // Written and then removed, to show that a deleted key leaves nothing behind in the file text
  // compared below.
  almacen->escribir("c", "quitar");
  almacen->borrar("c");
  // The exact text is compared, so key order, indentation and the final newline are all part of
  // the format. "b" was written before "a" and still comes after it.
  EXPECT_EQ(leerArchivo(ruta), "{\n  \"a\": [\n    true\n  ],\n  \"b\": 1\n}\n");

  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(carpeta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AlmacenArchivoTest, LoRegistradoRespondeSinGuardarseYLoDelUsuarioLoTapa) {
  auto almacen = abrir();
  // Registered defaults live beside the stored values. The comparison of the file with "{}"
  // further down shows they are not saved.
  almacen->registrarValoresPorOmision({{"zonaBrillo", 0.2}, {"gestoPausa", true}});
  almacen->escribir("zonaBrillo", 0.35);
  EXPECT_EQ(almacen->objeto("zonaBrillo"), Valor(0.35));
  EXPECT_EQ(almacen->objeto("gestoPausa"), Valor(true));
  almacen->borrar("zonaBrillo");
  EXPECT_EQ(almacen->objeto("zonaBrillo"), Valor(0.2));
  // Removing the last key leaves an empty object, not a missing file.
  EXPECT_EQ(leerArchivo(ruta), "{}\n");
  EXPECT_EQ(almacen->objeto("nunca"), std::nullopt);
}

TEST_F(AlmacenArchivoTest, UnValorDeOtroTipoSeLeeConLasLecturasTipadas) {
  // Each stored value has a type other than that of the default registered below, as after an edit
  // by hand. None of them makes the file unreadable, so nothing is logged or set aside.
  preparar(R"({"gestoBrillo": "no", "zonaBrillo": "0.3", "atajosArchivos": {},
              "tapaMinutosBateria": 7.9, "gestoPausa": null})");
  auto almacen = abrir();
  almacen->registrarValoresPorOmision({{"gestoBrillo", true},
                                       {"zonaBrillo", 0.2},
                                       {"atajosArchivos", Arreglo{}},
                                       {"tapaMinutosBateria", 15},
                                       {"gestoPausa", true}});
  EXPECT_FALSE(almacen->booleano("gestoBrillo"));
  EXPECT_DOUBLE_EQ(almacen->doble("zonaBrillo"), 0.3);
  // An object cannot be read as an array, and the stored value still hides the registered empty
  // array: the answer is no value, not the default.
  EXPECT_EQ(almacen->arreglo("atajosArchivos"), std::nullopt);
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(almacen->entero("tapaMinutosBateria"), 7);
  // null means "not stored": the registered default shows through.
  EXPECT_TRUE(almacen->booleano("gestoPausa"));
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(AlmacenArchivoTest, UnArchivoIlegibleQuedaAparteIntactoYSeEmpiezaDeLosValoresPorOmision) {
  struct Caso {
    std::string nombre;
    std::string contenido;
    std::string motivo;  // the start of the reason in the log line
  };
  // 70 nested arrays inside one object make 71 levels, over the limit of 64.
  const std::string profundo = R"({"a":)" + std::string(70, '[') + std::string(70, ']') + "}";
  // The text alone is as long as the bound; the six bytes before it and the two after take the
  // file 8 bytes over.
  const std::string grande = R"({"a":")" + std::string(kTamanoMaximoAjustes, 'x') + "\"}";
  // Byte positions count from 1. The object {"gestoPausa":false} takes 20 bytes, so a NUL right
  // behind it is byte 21, and with a space in between the x is byte 22. The `s` suffix keeps the
  // text after the NUL, which a plain literal would cut off.
  const Caso casos[] = {
      {"JSON roto", R"({"gestoPausa": false,)", "JSON no válido cerca del byte"},
      {"vacío", "", "JSON no válido cerca del byte"},
      {"arreglo", "[1, 2]", "no es un objeto JSON"},
      {"texto", "\"hola\"", "no es un objeto JSON"},
      {"demasiado profundo", profundo, "anidamiento de más de 64 niveles"},
      {"demasiado grande", grande, "ocupa más de 8 MiB"},
      {"NUL y otro objeto", "{\"gestoPausa\":false}\0{\"b\":2"s,
       "JSON no válido cerca del byte 21"},
      {"algo detrás", R"({"gestoPausa":false} x)", "JSON no válido cerca del byte 22"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Starts each case with no folder; otherwise files set aside in earlier cases would spoil the
    // count of one below.
    std::filesystem::remove_all(carpeta);
    registro.lineas.clear();
    preparar(c.contenido);

    auto almacen = abrir();
    almacen->registrarValoresPorOmision({{"gestoPausa", true}});
    EXPECT_TRUE(almacen->guardados().empty());
    EXPECT_TRUE(almacen->booleano("gestoPausa"));
    // The broken file was moved, not copied, and opening alone does not write a new one in its
    // place.
    EXPECT_FALSE(std::filesystem::exists(ruta));

    auto aparte = apartados();
    ASSERT_EQ(aparte.size(), 1u);
    EXPECT_TRUE(esNombreApartado(aparte[0])) << aparte[0];
    EXPECT_EQ(leerArchivo(aparte[0]), c.contenido);
    ASSERT_EQ(registro.lineas.size(), 1u);
    EXPECT_TRUE(esLineaIlegible(registro.lineas[0], c.motivo, aparte[0]));
    // Falling back to the defaults while opening is not a change of settings, so observers hear
    // nothing.
    EXPECT_EQ(avisos, 0);
  }
}

TEST_F(AlmacenArchivoTest, ApartarNuncaPisaUnArchivoApartadoAntes) {
  // Take the names of this second and the next two, so the store must find another one.
  std::vector<std::string> ocupados;
  time_t ahora = ::time(nullptr);
  std::filesystem::create_directories(carpeta);
  // The seconds taken in advance make a clash likely however the clock advances during the test.
  // The checks below do not depend on the names picked, so they hold even if the clock runs past
  // them.
  for (int i = 0; i < 3; ++i) {
    time_t t = ahora + i;
    tm partes{};
    gmtime_r(&t, &partes);
    char sello[32];
    std::strftime(sello, sizeof sello, "%Y%m%dT%H%M%SZ", &partes);
    ocupados.push_back(ruta + ".ilegible-" + sello);
    escribirArchivo(ocupados.back(), "anterior " + std::to_string(i));
  }

  preparar("primero");
  // The store is destroyed at once; opening it is enough to have the file set aside.
  abrir();
  preparar("segundo");
  abrir();

  for (int i = 0; i < 3; ++i) EXPECT_EQ(leerArchivo(ocupados[i]), "anterior " + std::to_string(i));
  auto aparte = apartados();
  // Three files planted beforehand plus the two set aside now. A lower count would mean one had
  // been overwritten.
  ASSERT_EQ(aparte.size(), 5u);
  std::vector<std::string> contenidos;
  for (const auto& a : aparte) contenidos.push_back(*leerArchivo(a));
  EXPECT_EQ(std::count(contenidos.begin(), contenidos.end(), "primero"), 1);
  EXPECT_EQ(std::count(contenidos.begin(), contenidos.end(), "segundo"), 1);
  EXPECT_EQ(registro.lineas.size(), 2u);
}

TEST_F(AlmacenArchivoTest,
       UnArchivoQueSeRompeAntesDeEscribirQuedaAparteYSeSigueDeLoQueHabiaEnMemoria) {
  auto almacen = abrir();
  almacen->escribir("x", 1);
  // Changed behind the open store's back. The next write has to look at the file again before
  // replacing it, or this text would be lost without being set aside.
  escribirArchivo(ruta, "{roto");
  almacen->escribir("y", 2);

  EXPECT_EQ(almacen->guardados(), (Diccionario{{"x", 1}, {"y", 2}}));
  // A new instance finds both keys on disk: "x" came from the first store's memory, since the file
  // no longer held it.
  EXPECT_EQ(abrir()->guardados(), (Diccionario{{"x", 1}, {"y", 2}}));
  auto aparte = apartados();
  ASSERT_EQ(aparte.size(), 1u);
  EXPECT_EQ(leerArchivo(aparte[0]), "{roto");
  ASSERT_EQ(registro.lineas.size(), 1u);
  // Not the defaults: what the program knew goes on, with the change.
  EXPECT_TRUE(esLineaIlegible(registro.lineas[0], "JSON no válido", aparte[0],
                              " y en su lugar se guardan los últimos ajustes que Tramola conocía, "
                              "con el cambio nuevo"));
}

// Makes writes to regular files fail with EFBIG past `bytes`, for the life of the object.
class LimiteDeArchivo {
 public:
  explicit LimiteDeArchivo(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &antes_);
    rlimit r = antes_;
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without privileges.
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with EFBIG instead, which is the error the store has to handle.
    senal_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~LimiteDeArchivo() {
    ::setrlimit(RLIMIT_FSIZE, &antes_);
    ::signal(SIGXFSZ, senal_);
  }

 private:
  // The limits in force before, given back by the destructor.
  rlimit antes_{};
  sighandler_t senal_;
};

TEST_F(AlmacenArchivoTest, UnaEscrituraFallidaGuardaEnMemoriaDejaElArchivoViejoYLoRegistra) {
  auto almacen = abrir();
  almacen->escribir("x", 1);
  auto antes = leerArchivo(ruta);
  avisos = 0;
  {
    // 64 bytes are ample for the 13-byte file holding just "x", but not for a value of 10000
    // characters. The limit is process-wide, so it is lifted before the checks.
    LimiteDeArchivo limite(64);
    almacen->escribir("grande", std::string(10000, 'g'));
  }
  EXPECT_FALSE(almacen->ultimoGuardadoCorrecto());
  EXPECT_EQ(almacen->objeto("grande"), Valor(std::string(10000, 'g')));
  // The value in memory did change, so observers are told even though the save failed.
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(leerArchivo(ruta), antes);
  // Besides the settings and the lock nothing is left: the partly written temporary file was
  // removed.
  EXPECT_EQ(nombresEn(carpeta), (std::vector<std::string>{"com.quorvane.Tramola.json",
                                                          "com.quorvane.Tramola.json.lock"}));
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_EQ(registro.lineas[0], "Tramola: no se pudo guardar el ajuste \"grande\": File too large");

  // The next save that succeeds carries the change that failed along with its own.
  almacen->escribir("y", 2);
  EXPECT_TRUE(almacen->ultimoGuardadoCorrecto());
  Diccionario todo{{"x", 1}, {"grande", std::string(10000, 'g')}, {"y", 2}};
  EXPECT_EQ(almacen->guardados(), todo);
  EXPECT_EQ(abrir()->guardados(), todo);
}

TEST_F(AlmacenArchivoTest, UnValorQueNuncaCabeEnElArchivoNoBloqueaLosSiguientes) {
  Valor hondo = Arreglo{};
  // Starting from one empty array, each turn wraps it once more, which ends six levels beyond the
  // allowed depth.
  for (int i = 0; i < kProfundidadMaximaJson + 5; ++i) hondo = Arreglo{hondo};
  struct Caso {
    std::string nombre;
    Valor valor;
    std::string motivo;
  };
  const Caso casos[] = {
      {"hondo", hondo, "anidamiento de más de 64 niveles"},
      // Too large even written compact: the file as a whole is what cannot grow.
      {"grande", std::string(kTamanoMaximoAjustes, 'g'),
       "el archivo de ajustes ocuparía más de 8 MiB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(carpeta);
    registro.lineas.clear();
    auto almacen = abrir();
    // Unlike a full disk, this failure would come back on every save. If the value were carried
    // along as a pending change, each later setting would fail with it.
    almacen->escribir("x", c.valor);
    EXPECT_FALSE(almacen->ultimoGuardadoCorrecto());
    EXPECT_EQ(registro.lineas,
              std::vector<std::string>{"Tramola: no se pudo guardar el ajuste \"x\": " + c.motivo});
    EXPECT_EQ(almacen->objeto("x"), c.valor);  // the running program still has it
    almacen->escribir("y", 2);
    EXPECT_TRUE(almacen->ultimoGuardadoCorrecto());
    // The value that cannot be stored is left out, and the later key is on disk by itself.
    EXPECT_EQ(abrir()->guardados(), (Diccionario{{"y", 2}}));
  }
}

TEST_F(AlmacenArchivoTest, UnArchivoLeidoSiempreSePuedeVolverAEscribirAunqueSangradoNoQuepa) {
  // About a fifth of the bound as it stands, compact; five times longer indented.
  std::string texto = R"({"lista":[)";
  // Single digits make every pair 5 bytes, 6 with its comma, so about 1.8 MB compact. Indented, a
  // pair takes four lines and 30 bytes, so about 9 MB, past the 8 MiB bound.
  for (int i = 0; i < 300000; ++i) {
    texto += (i ? ",[" : "[") + std::to_string(i % 10) + "," + std::to_string(i % 7) + "]";
  }
  texto += "]}";
  preparar(texto);
  auto almacen = abrir();
  ASSERT_EQ(almacen->guardados().size(), 1u);

  almacen->escribir("nueva", 1);
  EXPECT_TRUE(almacen->ultimoGuardadoCorrecto());
  // The message after << is evaluated only when the check fails, so indexing the empty log does no
  // harm when it passes.
  EXPECT_TRUE(registro.lineas.empty()) << registro.lineas[0];
  auto escrito = leerArchivo(ruta).value_or("");
  // Expects the compact form: the old text without its closing brace, then the new key, which
  // sorts after "lista", and a newline.
  EXPECT_EQ(escrito, texto.substr(0, texto.size() - 1) + R"(,"nueva":1})" + "\n");
  EXPECT_EQ(abrir()->guardados(), almacen->guardados());

  // Small again, it is written indented again.
  almacen->borrar("lista");
  EXPECT_EQ(leerArchivo(ruta), "{\n  \"nueva\": 1\n}\n");
}

TEST_F(AlmacenArchivoTest, LoQueNoEsUtf8SeRechazaSinTocarLaMemoriaNiElArchivo) {
  struct Caso {
    std::string clave;
    std::optional<Valor> valor;  // none: borrar
    std::string motivo;
  };
  const std::string kClave = "la clave no es texto UTF-8 válido";
  const std::string kValor = "el valor tiene texto que no es UTF-8 válido";
  // The values cover a sequence cut short, a surrogate encoded as three bytes and an overlong NUL.
  // The last two sit inside containers, so the check has to go down through arrays, objects and
  // their keys.
  const Caso casos[] = {
      {"k\xFF", Valor("uno"), kClave},
      {"k\xFE", Valor("dos"), kClave},  // would have become the same key as the one above
      {"k\xFF", std::nullopt, kClave},
      {"k", Valor("mal\xC3"), kValor},
      {"k", Arreglo{Diccionario{{"x", "\xED\xA0\x80"}}}, kValor},  // a surrogate, deep inside
      {"k", Diccionario{{"\xC0\x80", 1}}, kValor},                 // in a key of the value
  };
  auto almacen = abrir();
  almacen->escribir("k", "bien");
  auto antes = leerArchivo(ruta);
  avisos = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(utf8Visible(c.clave) + " " + c.motivo);
    registro.lineas.clear();
    if (c.valor) {
      almacen->escribir(c.clave, *c.valor);
    } else {
      // Removing a key that is not valid text is refused as well, not treated as removing
      // something absent.
      almacen->borrar(c.clave);
    }
    EXPECT_FALSE(almacen->ultimoGuardadoCorrecto());
    // The message shows the key through `utf8Visible`, since the raw bytes would make the log line
    // itself invalid text.
    EXPECT_EQ(registro.lineas, std::vector<std::string>{"Tramola: no se pudo guardar el ajuste \"" +
                                                        utf8Visible(c.clave) + "\": " + c.motivo});
    EXPECT_EQ(almacen->guardados(), (Diccionario{{"k", "bien"}}));
    EXPECT_EQ(leerArchivo(ruta), antes);
    // No notice, unlike after a failed disk write: here the change is refused before it reaches
    // memory.
    EXPECT_EQ(avisos, 0);
  }
}

TEST_F(AlmacenArchivoTest, SinCarpetaPosibleLaEscrituraFallaConUnaLinea) {
  // A regular file sits where the folder should go, so the folder cannot be made. This fails for
  // root too, which a permission check would not.
  escribirArchivo(carpeta, "un archivo donde iría la carpeta");
  auto almacen = abrir();
  // Removing a key that was not there still attempts a save and still gives one notice.
  almacen->borrar("x");
  EXPECT_FALSE(almacen->ultimoGuardadoCorrecto());
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(registro.lineas, std::vector<std::string>{
                                 "Tramola: no se pudo guardar el ajuste \"x\": no se pudo crear "
                                 "la carpeta " +
                                 carpeta + " (Not a directory)"});
}

// Runs `escribir` in a child process that writes in a tight loop, alternating between two
// values, and kills it with SIGKILL at a different point of a write in each round; after every
// kill `comprobar` looks at what is on disk. The first two writes of a round tell how long one
// takes; half the rounds then aim at the last tenth of the next one, where a write whose first
// part is reading and checking the old file puts the new one on disk. Where a kill lands changes
// nothing in what is checked.
void matarEnMitadDeEscrituras(int rondas, const std::function<void(bool turno)>& escribir,
                              const std::function<void()>& comprobar) {
  for (int ronda = 0; ronda < rondas; ++ronda) {
    SCOPED_TRACE(ronda);
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    // Each round has its own child, which starts from what the previous round left on disk.
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      // Has no way out but the kill or a failed write to the pipe, so the child never returns into
      // the test runner.
      for (bool turno = false;; turno = !turno) {
        escribir(turno);
        // One byte per finished write tells the parent how far the child has got.
        char c = '.';
        if (::write(tubo[1], &c, 1) != 1) ::_exit(1);
      }
    }
    ::close(tubo[1]);
    // Gives false if the child dies early: with its end of the pipe closed, the read returns 0
    // instead of blocking.
    auto esperarEscritura = [&] {
      char c;
      return ::read(tubo[0], &c, 1) == 1;
    };
    ASSERT_TRUE(esperarEscritura());
    // The clock starts after the first write, so the time of the fork and of any set-up done in
    // that write is not measured.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(esperarEscritura());
    auto ciclo = std::chrono::steady_clock::now() - t0;
    // Runs strictly between 0 and 1: with 16 rounds, from 1/17 in the first to 16/17 in the last.
    double paso = (ronda + 1.0) / (rondas + 1.0);
    // Even rounds spread over the whole write, odd ones over its last tenth. With 16 rounds, round
    // 0 waits 0.06 of a cycle, round 1 waits 0.912 and round 15 waits 0.994.
    std::this_thread::sleep_for(ciclo * (ronda % 2 == 0 ? paso : 0.9 + 0.1 * paso));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ::close(tubo[0]);
    // Shows that the kill ended the child. A child that had left by itself would not have been
    // caught writing.
    EXPECT_TRUE(WIFSIGNALED(estado));
    comprobar();
  }
}

TEST_F(AlmacenArchivoTest, ElReemplazoAtomicoCortadoPorSigkillDejaElArchivoViejoOElNuevoEntero) {
  // Different lengths, so a torn file can never equal either.
  const std::string a(600 * 1024, 'a');
  const std::string b(300 * 1024, 'b');
  std::filesystem::create_directories(carpeta);
  // The file starts whole with one of the two accepted texts, and the child's first write, with
  // `turno` false, puts the other in its place.
  ASSERT_EQ(escribirArchivoAtomico(ruta, a, 0600), 0);
  matarEnMitadDeEscrituras(
      16, [&](bool turno) { escribirArchivoAtomico(ruta, turno ? a : b, 0600); },
      [&] {
        auto texto = leerArchivo(ruta).value_or("");
        ASSERT_TRUE(texto == a || texto == b) << "a torn file of " << texto.size() << " bytes";
      });
}

TEST_F(AlmacenArchivoTest, UnAjusteEscritoYCortadoPorSigkillDejaElArchivoViejoOElNuevoEntero) {
  const Valor a(std::string(256 * 1024, 'a'));
  const Valor b(std::string(128 * 1024, 'b'));
  std::string textoA, textoB;
  {
    // Lets the store itself produce both files, so the comparison later is byte by byte and does
    // not rely on how it formats them.
    auto almacen = abrir();
    almacen->escribir("grande", b);
    textoB = *leerArchivo(ruta);
    almacen->escribir("grande", a);
    textoA = *leerArchivo(ruta);
  }
  // Stays empty in the parent: after a fork the child fills its own copy at its first write. Each
  // round thus opens a store on whatever the last kill left, and later writes in that round reuse
  // it.
  std::optional<AlmacenArchivo> enElHijo;
  RegistroMemoria registroHijo;
  matarEnMitadDeEscrituras(
      16,
      [&](bool turno) {
        if (!enElHijo) enElHijo.emplace(ruta, notificaciones, registroHijo);
        enElHijo->escribir("grande", turno ? a : b);
      },
      [&] {
        auto texto = leerArchivo(ruta).value_or("");
        ASSERT_TRUE(texto == textoA || texto == textoB)
            << "a torn file of " << texto.size() << " bytes";
      });

  // A separate log, so that a complaint from this last opening cannot be confused with earlier
  // ones.
  RegistroMemoria otro;
  AlmacenArchivo fresco(ruta, notificaciones, otro);
  auto v = fresco.objeto("grande");
  EXPECT_TRUE(v == a || v == b);
  EXPECT_TRUE(otro.lineas.empty());
  // Temporary files left by a killed writer are hidden and named apart.
  for (const auto& n : nombresEn(carpeta)) {
    if (n == "com.quorvane.Tramola.json" || n == "com.quorvane.Tramola.json.lock") continue;
    EXPECT_TRUE(n.starts_with(".com.quorvane.Tramola.json.tmp-")) << n;
  }
}

TEST_F(AlmacenArchivoTest, DosEscritoresDeClavesDistintasNoPierdenLoDelOtro) {
  // In one process: each instance read an empty file, yet neither write drops the other's key.
  auto uno = abrir();
  auto otro = abrir();
  // Neither store is watching, so `otro` can learn of "a" only by reading the file again as part
  // of its own write.
  uno->escribir("a", 1);
  otro->escribir("b", 2);
  EXPECT_EQ(otro->guardados(), (Diccionario{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(abrir()->guardados(), (Diccionario{{"a", 1}, {"b", 2}}));

  // Two processes started together, writing as fast as they can.
  int salida[2];
  ASSERT_EQ(::pipe(salida), 0);
  constexpr int kClaves = 25;
  std::vector<pid_t> hijos;
  for (char prefijo : {'p', 'q'}) {
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(salida[1]);
      // Start signal: the read blocks until every copy of the writing end is closed. That is why
      // each child closes its own copy first; holding it, the child would wait for itself forever.
      char c;
      (void)!::read(salida[0], &c, 1);  // returns when the parent closes its end
      // Each child has its own hub, log and store, as separate programs would. It leaves through
      // `_exit`, so the fixture inherited from the parent is not torn down, and its exit status
      // says whether anything was logged.
      NotificacionesPosix n;
      RegistroMemoria r;
      AlmacenArchivo almacen(ruta, n, r);
      for (int i = 0; i < kClaves; ++i)
        almacen.escribir(std::string(1, prefijo) + std::to_string(i), i);
      ::_exit(r.lineas.empty() ? 0 : 1);
    }
    hijos.push_back(hijo);
  }
  ::close(salida[0]);
  ::close(salida[1]);
  for (pid_t h : hijos) {
    int estado = 0;
    ::waitpid(h, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  auto todas = abrir()->guardados();
  // The two keys from the first part plus 25 from each child, 52 in all. A lost update would show
  // as a lower count.
  EXPECT_EQ(todas.size(), 2u + 2 * kClaves);
  for (int i = 0; i < kClaves; ++i) {
    auto n = std::to_string(i);
    EXPECT_EQ(todas[std::string("p").append(n)], Valor(i));
    EXPECT_EQ(todas[std::string("q").append(n)], Valor(i));
  }
}

TEST_F(AlmacenArchivoTest, UnEnlaceEnLugarDelArchivoQuedaYSeReemplazaElArchivoAlQueLleva) {
  // A chain as dotfiles set-ups make them: an absolute link to a relative one.
  const std::string dotfiles = tmp.ruta() + "/dotfiles";
  const std::string destino = dotfiles + "/tramola.json";
  fs::create_directories(dotfiles);
  fs::create_directories(tmp.ruta() + "/enlaces");
  fs::create_directories(carpeta);
  // A relative link is resolved from the folder that holds it, here `enlaces`, not from the
  // settings folder or the working folder.
  fs::create_symlink("../dotfiles/tramola.json", tmp.ruta() + "/enlaces/intermedio");
  fs::create_symlink(tmp.ruta() + "/enlaces/intermedio", ruta);
  escribirArchivo(destino, R"({"previo": 1})");
  // `symlink_status` looks at the link itself; a check that followed it would also accept a
  // regular file put in its place.
  auto enlazado = [&] {
    return fs::is_symlink(fs::symlink_status(ruta)) &&
           fs::read_symlink(ruta) == tmp.ruta() + "/enlaces/intermedio";
  };

  auto almacen = abrir();
  EXPECT_EQ(almacen->objeto("previo"), Valor(1));
  almacen->escribir("nueva", true);
  EXPECT_TRUE(almacen->ultimoGuardadoCorrecto());
  EXPECT_TRUE(enlazado());
  EXPECT_EQ(leerArchivo(destino), "{\n  \"nueva\": true,\n  \"previo\": 1\n}\n");
  // No temporary or lock file stays beside the target. The lock belongs beside the link, as the
  // next check shows.
  EXPECT_EQ(nombresEn(dotfiles), std::vector<std::string>{"tramola.json"});
  EXPECT_EQ(nombresEn(carpeta), (std::vector<std::string>{"com.quorvane.Tramola.json",
                                                          "com.quorvane.Tramola.json.lock"}));

  // Broken behind the link: what it leads to is set aside beside itself and written anew.
  escribirArchivo(destino, "{roto");
  almacen->escribir("otra", 2);
  EXPECT_TRUE(enlazado());
  auto nombres = nombresEn(dotfiles);
  // The names are taken in sorted order: "tramola.json" comes before the longer name that starts
  // with it.
  ASSERT_EQ(nombres.size(), 2u);
  EXPECT_TRUE(nombres[1].starts_with("tramola.json.ilegible-")) << nombres[1];
  EXPECT_EQ(leerArchivo(dotfiles + "/" + nombres[1]), "{roto");
  EXPECT_EQ(abrir()->guardados(), (Diccionario{{"nueva", true}, {"otra", 2}, {"previo", 1}}));
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("quedó aparte como " + dotfiles + "/tramola.json.ilegible-"),
            std::string::npos)
      << registro.lineas[0];
}

TEST_F(AlmacenArchivoTest, UnEnlaceAUnaCarpetaDondeNoSePuedeEscribirSeExplica) {
  fs::create_directories(carpeta);
  const std::string ausente = tmp.ruta() + "/no-existe";
  // The folder the link leads into is missing, not just the file. A missing file in an existing
  // folder can be created through the link, as a later test does.
  fs::create_symlink(ausente + "/tramola.json", ruta);
  auto almacen = abrir();
  almacen->escribir("x", 1);
  EXPECT_FALSE(almacen->ultimoGuardadoCorrecto());
  EXPECT_EQ(registro.lineas,
            std::vector<std::string>{"Tramola: no se pudo guardar el ajuste \"x\": no se puede "
                                     "escribir en la carpeta " +
                                     ausente + ", adonde lleva el enlace " + ruta +
                                     " (No such file or directory)"});
  // The failure changes nothing: the link is not replaced by a regular file, and the folder it
  // names is not created.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ruta)));
  EXPECT_FALSE(fs::exists(ausente));
}

TEST_F(AlmacenArchivoTest, ComoRootSeGuardaConLosDerechosDelDuenoDeLaCarpetaYElModoQueda) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act for another user";
  struct Dueno {
    uid_t uid;
    gid_t gid;
    mode_t modo;
    bool operator==(const Dueno&) const = default;
  };
  auto duenoDe = [](const std::string& ruta) {
    struct stat st {};
    EXPECT_EQ(::stat(ruta.c_str(), &st), 0) << ruta;
    // The mask drops the file type and keeps the permission bits along with set-id and sticky, so
    // an unexpected special bit would fail the comparison too.
    return Dueno{st.st_uid, st.st_gid, st.st_mode & 07777};
  };
  // The user's configuration folder, as `sudo tramola defaults` finds it.
  ASSERT_EQ(::chown(tmp.ruta().c_str(), 4242, 4343), 0);
  // The settings folder does not exist yet, so the owner to act for can come only from the folder
  // above it, just handed to 4242. The folder, the file and the lock must then all belong to that
  // user and group.
  auto almacen = abrir();
  almacen->escribir("a", 1);
  ASSERT_TRUE(almacen->ultimoGuardadoCorrecto());
  for (const auto& [creado, modo] :
       {std::pair{carpeta, 0700u}, std::pair{ruta, 0600u}, std::pair{ruta + ".lock", 0600u}}) {
    EXPECT_EQ(duenoDe(creado), (Dueno{4242, 4343, modo})) << creado;
  }

  // A file the user made readable to their group stays just so.
  ASSERT_EQ(::chmod(ruta.c_str(), 0640), 0);
  // The save replaces the file with a new one, so the old mode has to be carried over. Otherwise
  // it would fall back to the 0600 given to a new file.
  almacen->escribir("b", 2);
  ASSERT_TRUE(almacen->ultimoGuardadoCorrecto());
  EXPECT_EQ(duenoDe(ruta), (Dueno{4242, 4343, 0640}));

  // Someone else's file in the user's folder: replaced as the user's own editor would, it becomes
  // the user's. Root gives nothing away.
  ASSERT_EQ(::chown(ruta.c_str(), 5151, 5252), 0);
  ASSERT_EQ(::chmod(ruta.c_str(), 0644), 0);
  almacen->escribir("c", 3);
  ASSERT_TRUE(almacen->ultimoGuardadoCorrecto());
  EXPECT_EQ(duenoDe(ruta), (Dueno{4242, 4343, 0644}));
  EXPECT_EQ(abrir()->guardados(), (Diccionario{{"a", 1}, {"b", 2}, {"c", 3}}));
  EXPECT_TRUE(registro.lineas.empty()) << registro.lineas[0];
}

// Two stores on one path: `almacen` watches through the loop, and `otro` stands for another
// process. `otro` has its own hub, so `avisos` counts only what `almacen` announces. The loop is
// declared before `almacen` and therefore outlives it.
class AlmacenVigiladoTest : public AlmacenArchivoTest {
 protected:
  void SetUp() override {
    almacen = abrir();
    almacen->vigilar(bucle);
  }
  BuclePosix bucle;
  std::unique_ptr<AlmacenArchivo> almacen;
  NotificacionesPosix notificacionesOtro;
  RegistroMemoria registroOtro;
  // Not watched: it picks up foreign changes when it writes, not when the loop runs.
  AlmacenArchivo otro{ruta, notificacionesOtro, registroOtro};
};

TEST_F(AlmacenVigiladoTest, UnCambioDeOtroProcesoAvisaUnaVezYLoPropioNoAvisaDosVeces) {
  // The change reaches `almacen` only through the loop; until that runs, its memory is as it was.
  otro.escribir("ajena", 1);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("ajena").has_value(); }, kPlazo));
  EXPECT_EQ(almacen->objeto("ajena"), Valor(1));
  EXPECT_EQ(avisos, 1);

  almacen->escribir("propia", true);
  EXPECT_EQ(avisos, 2);  // at once, before the loop runs

  // Events arrive in order: a second notice for our own write would come before this one.
  otro.escribir("ajena2", 2);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("ajena2").has_value(); }, kPlazo));
  EXPECT_EQ(avisos, 3);
  // `otro` knows "propia" although it does not watch: it read the file again when it wrote
  // "ajena2".
  EXPECT_EQ(otro.guardados(), (Diccionario{{"ajena", 1}, {"ajena2", 2}, {"propia", true}}));

  otro.borrar("ajena");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !almacen->objeto("ajena").has_value(); }, kPlazo));
  EXPECT_EQ(avisos, 4);

  // Edited in place by hand rather than replaced.
  escribirArchivo(ruta, R"({"aMano": true})");
  // A write in place empties the file before filling it, yet only one notice is expected and
  // nothing may be logged or set aside.
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("aMano").has_value(); }, kPlazo));
  EXPECT_EQ(almacen->guardados(), (Diccionario{{"aMano", true}}));
  EXPECT_EQ(avisos, 5);

  std::filesystem::remove(ruta);
  // A deleted file means no settings, so memory is emptied with one notice and no complaint.
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->guardados().empty(); }, kPlazo));
  EXPECT_EQ(avisos, 6);
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(AlmacenVigiladoTest, UnArchivoQueSeRompeMientrasSeVigilaQuedaAparteYSeRepone) {
  almacen->escribir("x", 1);
  avisos = 0;
  escribirArchivo(ruta, "no es json");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !apartados().empty(); }, kPlazo));

  auto aparte = apartados();
  // The loop is not run again before these checks, so the move, the rewrite and the log line must
  // all have happened by the time the moved file is seen.
  ASSERT_EQ(aparte.size(), 1u);
  EXPECT_EQ(leerArchivo(aparte[0]), "no es json");
  // What this process knew is back on disk for every other writer to continue from.
  EXPECT_EQ(leerArchivo(ruta), "{\n  \"x\": 1\n}\n");
  EXPECT_EQ(almacen->guardados(), (Diccionario{{"x", 1}}));
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_TRUE(esLineaIlegible(
      registro.lineas[0], "JSON no válido", aparte[0],
      " y en su lugar se guardan otra vez los últimos ajustes que Tramola conocía"));

  // Nothing changed for this process: no notice, then or once the rewrite is seen.
  otro.escribir("centinela", true);
  ASSERT_TRUE(
      bucle.ejecutarHasta([&] { return almacen->objeto("centinela").has_value(); }, kPlazo));
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(almacen->objeto("x"), Valor(1));
}

TEST_F(AlmacenVigiladoTest, SeSigueVigilandoCuandoLaCarpetaSeBorraYVuelve) {
  almacen->escribir("x", 1);
  // The folder being watched goes away with the file, so a watch tied to it ends here. Memory must
  // follow and become empty.
  std::filesystem::remove_all(carpeta);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->guardados().empty(); }, kPlazo));
  almacen->escribir("vuelve", true);  // recreates the folder and watches it again
  // Goes through the loop again, so it arrives only if the new folder is really being watched.
  otro.escribir("ajena", 1);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("ajena").has_value(); }, kPlazo));
  EXPECT_EQ(almacen->objeto("vuelve"), Valor(true));
}

TEST_F(AlmacenArchivoTest, TrasUnEnlaceSeVenLosCambiosHechosEnLaCarpetaDeSuDestino) {
  const std::string dotfiles = tmp.ruta() + "/dotfiles";
  fs::create_directories(dotfiles);
  fs::create_directories(carpeta);
  fs::create_symlink(dotfiles + "/tramola.json", ruta);  // nothing there yet
  BuclePosix bucle;
  auto almacen = abrir();
  // Watching begins while the link leads to a file that does not exist, so its folder has to be
  // watched for the file to be seen when it appears.
  almacen->vigilar(bucle);

  NotificacionesPosix n;
  RegistroMemoria r;
  AlmacenArchivo otro(ruta, n, r);
  otro.escribir("ajena", 1);
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("ajena").has_value(); }, kPlazo));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ruta)));

  // Written at the target, past the link: nothing changes in the settings folder, so only a watch
  // on the target's folder can notice it.
  escribirArchivo(dotfiles + "/tramola.json", R"({"aMano": true})");
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return almacen->objeto("aMano").has_value(); }, kPlazo));
  EXPECT_EQ(almacen->guardados(), (Diccionario{{"aMano", true}}));
  // One notice for the other store's write and one for the edit by hand.
  EXPECT_EQ(avisos, 2);
  EXPECT_TRUE(registro.lineas.empty());
}

}  // namespace
}  // namespace tramola::posix
