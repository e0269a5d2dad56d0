#include "escenario/escenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace tramola::escenario {
namespace {

namespace fs = std::filesystem;

// What one run leaves behind: the returned status, the transcript and the error text, kept apart
// so that a test can require one to be empty while it reads the other.
struct Resultado {
  int estado;
  std::string salida;
  std::string errores;
};

// Runs a scenario text with the default options, so every kind of line is printed. Tests that need
// a filter, another format or a file on disk call the entry points themselves.
Resultado correr(const std::string& texto) {
  std::ostringstream salida, errores;
  int estado = ejecutar(texto, salida, errores);
  return {estado, salida.str(), errores.str()};
}

TEST(Escenario, LoMalFormadoOTodaviaNoSimuladoSeRechazaNombrandoLaClave) {
  const std::pair<const char*, const char*> casos[] = {
      {"no es json", "JSON"},
      {"[]", "objeto"},
      {R"({"otra": 1})", "\"otra\""},
      {R"({"inicio": "ventana"})", "inicio"},
      {R"({"pasos": [{"t": 1, "menu": "Ajustes…"}]})", "pasos[0].menu: solo con"},
      {R"({"inicio": "app", "pasos": [{"t": 1, "menu": "Abrir"}]})", "pasos[0].menu: no hay"},
      {R"({"inicio": "app", "pasos": [{"t": 1, "cerrarVentana": "otra"}]})",
       "pasos[0].cerrarVentana"},
      {R"({"pasos": [{"t": 1, "actualizador": {"terminada": true, "enFoco": true}}]})",
       "pasos[0].actualizador"},
      {R"({"escritorio": {"tramola": {"pid": 0}}})", "escritorio.tramola.pid"},
      {R"({"escritorio": {"tramola": {"entorno": [1]}}})", "escritorio.tramola.entorno[0]"},
      {R"({"escritorio": {"apps": [{}]}})", "escritorio.apps[0]"},
      {R"({"escritorio": {"sistema": {"tapa": "entornada"}}})", "escritorio.sistema.tapa"},
      {R"({"escritorio": {"sistema": {"bateria": 101}}})", "escritorio.sistema.bateria"},
      {R"({"escritorio": {"ayudante": {"registro": 4}}})", "escritorio.ayudante.registro"},
      {R"({"pasos": [{"t": 1, "ayudante": {"aprobado": true}}]})", "pasos[0].ayudante"},
      {R"({"pasos": [{"t": 1, "accion": {"nombre": "actualizarTapaCerrada", "args": {"x": 1}}}]})",
       "pasos[0].accion.args"},
      {R"({"escritorio": {"nube": true}})", "\"nube\""},
      {R"({"pasos": [{"t": 1, "parte": ""}]})", "pasos[0].parte: se esperaba un título"},
      {R"({"pasos": [{"t": 1, "parte": 3}]})", "pasos[0].parte"},
      {R"({"escritorio": {"trackpads": -1}})", "escritorio.trackpads"},
      {R"({"pasos": [{"t": 1, "tecla": {"codigo": 65536}}]})", "pasos[0].tecla.codigo"},
      {R"({"pasos": [{"t": 1, "tecla": {"banderas": 0}}]})", "pasos[0].tecla"},
      {R"({"pasos": [{"t": 1, "tecla": {"codigo": 0, "texto": "abcdefghijklmnopqrstuvwxyz0123456"}}]})",
       "pasos[0].tecla.texto"},
      {R"({"pasos": [{"t": 1, "modificadores": {"codigo": 55}}]})", "pasos[0].modificadores"},
      {R"({"pasos": [{"t": 1, "especial": {"tipo": 16, "estado": "medio"}}]})",
       "pasos[0].especial.estado"},
      {R"({"pasos": [{"t": 1, "raton": {"evento": "doble", "x": 0, "y": 0}}]})",
       "pasos[0].raton.evento"},
      {R"({"pasos": [{"t": 1, "scroll": {"fase": 1}}]})", "\"fase\""},
      {R"({"pasos": [{"t": 1, "gestoSistema": 22}]})", "pasos[0].gestoSistema"},
      {R"({"escritorio": {"hidutil": 1}})", "escritorio.hidutil"},
      {R"({"pasos": [{"t": 1, "volar": true}]})", "pasos[0].volar"},
      {R"({"pasos": [{"t": 2, "despertar": true}, {"t": 1, "despertar": true}]})", "pasos[1].t"},
      {R"({"pasos": [{"t": 1, "despertar": true, "trackpads": 2}]})", "pasos[0]"},
      {R"({"pasos": [{"despertar": true}]})", "pasos[0]"},
      {R"({"pasos": [{"t": 1, "cuadro": [[0.5]]}]})", "pasos[0].cuadro[0]"},
      {R"({"pasos": [{"t": 1, "gesto": {"desde": [[0, 0]], "hasta": [], "duracion": 1}}]})",
       "pasos[0].gesto"},
      {R"({"pasos": [{"t": 1, "ajuste": {"clave": "x"}}]})", "pasos[0].ajuste"},
      {R"({"fin": -3})", "fin"},
      // Every number within what it means.
      {R"({"fin": 1e300})", "fin: "},
      {R"({"escritorio": {"multitouch": 1e300}})", "escritorio.multitouch: "},
      {R"({"escritorio": {"puntero": [1e308, 0]}})", "escritorio.puntero[0]: "},
      {R"({"escritorio": {"puntero": [0, -200000]}})", "escritorio.puntero[1]: "},
      {R"({"pasos": [{"t": 1, "cuadro": [[1e300, 0.5]]}]})", "pasos[0].cuadro[0][0]: "},
      {R"({"pasos": [{"t": 1, "cuadro": [[0.5, 0.5], [0.5, -0.01]]}]})", "pasos[0].cuadro[1][1]: "},
      {R"({"pasos": [{"t": 1, "gesto": {"desde": [[0, 0]], "hasta": [[1.5, 0]], "duracion": 1}}]})",
       "pasos[0].gesto.hasta[0][0]: "},
      {R"({"pasos": [{"t": 1, "gesto": {"desde": [], "hasta": [], "duracion": 1, "hz": 1e-300}}]})",
       "pasos[0].gesto.hz: "},
      {R"({"pasos": [{"t": 1, "gesto": {"desde": [], "hasta": [], "duracion": 1, "hz": 1001}}]})",
       "pasos[0].gesto.hz: "},
      {R"({"pasos": [{"t": 604000, "gesto": {"desde": [], "hasta": [], "duracion": 900}}]})",
       "pasos[0].gesto.duracion: "},
      // Refused from the count alone, before a frame is made.
      {R"({"pasos": [{"t": 0, "gesto": {"desde": [], "hasta": [], "duracion": 2000, "hz": 1000}}]})",
       "pasos[0].gesto: "},
  };
  for (const auto& [texto, nombra] : casos) {
    auto r = correr(texto);
    EXPECT_EQ(r.estado, kRechazado) << texto;
    EXPECT_NE(r.errores.find(nombra), std::string::npos) << texto << " → " << r.errores;
    EXPECT_EQ(r.salida, "") << texto;
  }
}

// Every action's arguments are read the same way, whichever subsystem the action belongs to: the
// same messages, with the path of the argument at fault.
TEST(Escenario, LosArgumentosDeCadaAccionSeLeenDeUnaSolaManera) {
  // One action call with bad arguments; error is the full message, where the table of the previous
  // test holds only a fragment.
  struct Caso {
    const char* nombre;
    const char* args;
    const char* error;
  };
  // Covers the ways arguments can be wrong: given to an action that takes none, missing, of the
  // wrong type, out of range, or with an extra key. Types are not converted: the text "16" is no
  // integer, and 1 does not stand for true. A valid argument does not excuse an unknown one beside
  // it.
  const Caso casos[] = {
      {"clickMedioSintetico", R"({"x": 1})",
       "pasos[0].accion.args: esta acción no lleva argumentos"},
      {"pedirPermiso", R"({"x": 1})", "pasos[0].accion.args: esta acción no lleva argumentos"},
      {"copiarDescargaReciente", R"({"x": 1})",
       "pasos[0].accion.args: esta acción no lleva argumentos"},
      {"teclaMultimedia", "{}", "pasos[0].accion.args: falta \"tipo\""},
      {"teclaMultimedia", R"({"tipo": "16"})",
       "pasos[0].accion.args.tipo: se esperaba un entero de 0 a 65535"},
      {"teclaMultimedia", R"({"tipo": -1})",
       "pasos[0].accion.args.tipo: se esperaba un entero de 0 a 65535"},
      {"teclaMultimedia", R"({"tipo": 16, "otro": 1})",
       "pasos[0].accion.args: clave desconocida \"otro\""},
      {"abrirMissionControl", R"({"appExpose": 1})",
       "pasos[0].accion.args.appExpose: se esperaba true o false"},
      {"ajustarBloqMayus", "{}", "pasos[0].accion.args: falta \"soloSiActivo\""},
      {"abrirAtajo", R"({"ruta": 3})", "pasos[0].accion.args.ruta: se esperaba un texto"},
      {"mitadVentana", R"({"izquierda": true, "x": 1})",
       "pasos[0].accion.args: clave desconocida \"x\""},
  };
  for (const auto& c : casos) {
    // Wraps the name and arguments in a complete scenario. args is inserted as raw JSON, and the
    // tail closes the action, the step, the list of steps and the scenario, in that order.
    std::string texto =
        std::string(R"({"inicio": "app", "pasos": [{"t": 1, "accion": {"nombre": ")") + c.nombre +
        R"(", "args": )" + c.args + "}}]}";
    SCOPED_TRACE(texto);
    auto r = correr(texto);
    EXPECT_EQ(r.estado, kRechazado);
    // The newline is part of the search, so the message has to end there; extra words after it
    // would fail the test.
    EXPECT_NE(r.errores.find(std::string(c.error) + "\n"), std::string::npos) << r.errores;
    EXPECT_EQ(r.salida, "");
  }
}

TEST(Escenario, LosArchivosYSusAccionesSeLeenEstrictamente) {
  // Puts a section under escritorio.archivos; the two closing braces end the desktop and the
  // scenario.
  auto archivos = [](const std::string& seccion) {
    return R"({"escritorio": {"archivos": )" + seccion + "}}";
  };
  // Takes the inside of the list, so a single argument may hold several entries separated by
  // commas, as the rows about entradas[1] do.
  auto entrada = [&](const std::string& e) { return archivos(R"({"entradas": [)" + e + "]}"); };
  // Paths must be absolute and free of ".." and doubled slashes. "/a" and "/a/" name the same
  // entry, so the second is refused as a repeat. Dates are checked against the calendar (30
  // February fails) and against one exact form: a T in the middle, a Z at the end and no more than
  // nine decimals.
  const std::pair<std::string, const char*> casos[] = {
      {archivos(R"({"discos": []})"), "escritorio.archivos: clave desconocida \"discos\""},
      {archivos(R"({"home": "Users/ana"})"), "escritorio.archivos.home: "},
      {archivos(R"({"descargas": "/a/../b"})"), "escritorio.archivos.descargas: "},
      {archivos(R"({"sinPermiso": ["/a//b"]})"), "escritorio.archivos.sinPermiso[0]: "},
      {entrada(R"({"tipo": "archivo"})"), "escritorio.archivos.entradas[0]: falta"},
      {entrada(R"({"ruta": "/a", "tipo": "enlace"})"), "escritorio.archivos.entradas[0].tipo: "},
      {entrada(R"({"ruta": "/"})"), "escritorio.archivos.entradas[0].ruta: "},
      {entrada(R"({"ruta": "/a"}, {"ruta": "/a/"})"), "escritorio.archivos.entradas[1].ruta: "},
      {entrada(R"({"ruta": "/a"}, {"ruta": "/a/b/c"})"), "escritorio.archivos.entradas[1]: "},
      {archivos(R"({"home": "/a/b", "entradas": [{"ruta": "/a"}]})"), "escritorio.archivos.home: "},
      {entrada(R"({"ruta": "/a", "creado": "2026-02-30T10:00:00Z"})"),
       "escritorio.archivos.entradas[0].creado: "},
      {entrada(R"({"ruta": "/a", "agregado": "2026-03-01 10:00:00"})"),
       "escritorio.archivos.entradas[0].agregado: "},
      {entrada(R"({"ruta": "/a", "creado": "2026-03-01T10:00:00.1234567890Z"})"),
       "escritorio.archivos.entradas[0].creado: "},
      {entrada(R"({"ruta": "/a", "oculto": 1})"), "escritorio.archivos.entradas[0].oculto: "},
      {R"({"pasos": [{"t": 1, "accion": {"nombre": "abrirAtajo", "args": {}}}]})",
       "pasos[0].accion.args: "},
      {R"({"pasos": [{"t": 1, "accion": {"nombre": "abrirAtajo", "args": {"ruta": 3}}}]})",
       "pasos[0].accion.args.ruta: "},
      {R"({"pasos": [{"t": 1, "accion": {"nombre": "copiarDescargaReciente",
                                         "args": {"carpeta": "/a"}}}]})",
       "pasos[0].accion.args: "},
  };
  for (const auto& [texto, nombra] : casos) {
    auto r = correr(texto);
    EXPECT_EQ(r.estado, kRechazado) << texto;
    EXPECT_NE(r.errores.find(nombra), std::string::npos) << texto << " → " << r.errores;
  }
  // The accepted counterpart of the table: a trailing slash, the years 1900 and 2199, nine
  // decimals, and an entry placed inside another that is declared a folder. Without it, a reader
  // that refused everything would pass the rows above.
  auto r = correr(entrada(R"({"ruta": "/a/", "tipo": "carpeta", "creado": "1900-01-01T00:00:00Z",
                              "agregado": "2199-12-31T23:59:59.999999999Z", "oculto": true},
                             {"ruta": "/a/b"})"));
  EXPECT_EQ(r.estado, kTerminado) << r.errores;
}

TEST(Escenario, LosExtremosDeCadaRangoSeAceptan) {
  // Puts values exactly on the limits whose far side is refused above: the pointer at ±100000,
  // finger positions at 0 and 1, rates of 1 and 1000 Hz, and times up to 604800. The last gesture
  // starts at 604799 with no duration, so it ends inside the range. Finger lists may be empty,
  // provided that desde and hasta are the same length.
  auto r = correr(R"({"escritorio": {"puntero": [-100000, 100000], "multitouch": 604800},
                      "pasos": [{"t": 0, "cuadro": [[0, 0], [1, 1]]},
                                {"t": 1, "gesto": {"desde": [[0, 1]], "hasta": [[1, 0]],
                                                   "duracion": 0.01, "hz": 1000}},
                                {"t": 2, "gesto": {"desde": [], "hasta": [], "duracion": 1,
                                                   "hz": 1, "levantar": false}},
                                {"t": 604799, "gesto": {"desde": [], "hasta": [],
                                                        "duracion": 0, "hz": 1}}],
                      "fin": 604800})");
  EXPECT_EQ(r.estado, kTerminado) << r.errores;
}

TEST(Escenario, LoQueNoSePuedeLeerComoArchivoSaleConUnoNombrandoLaRuta) {
  // The temporary directory serves as a folder that is there on whatever machine runs the test.
  const std::pair<std::string, std::string> casos[] = {
      {"/no/existe.json", "no existe"}, {fs::temp_directory_path().string(), "es una carpeta"}};
  for (const auto& [ruta, motivo] : casos) {
    std::ostringstream salida, errores;
    // A file that cannot be read has its own status, distinct from kRechazado, which is for
    // content that was read and found wrong.
    EXPECT_EQ(ejecutarArchivo(ruta, salida, errores), kNoLeido) << ruta;
    EXPECT_EQ(errores.str(), "tramola-sim: no se pudo leer " + ruta + ": " + motivo + "\n");
    EXPECT_EQ(salida.str(), "");
  }
}

TEST(Escenario, ElArchivoEnteroEsElEscenarioYNadaPuedeSeguirloNiTrasUnNul) {
  // The explicit lengths keep the NUL inside the string, since building from the literal alone
  // would stop at it. {"pasos":[]} is 12 characters, so 13 takes in the NUL and 20 also the seven
  // characters that follow it. The first 12 are a valid scenario in each case; what comes after
  // must be enough to refuse it.
  const std::string casos[] = {
      std::string("{\"pasos\":[]}\0 basura", 20),
      std::string("{\"pasos\":[]}\0", 13),
      "{\"pasos\":[]} basura",
  };
  for (const auto& texto : casos) {
    auto r = correr(texto);
    EXPECT_EQ(r.estado, kRechazado) << r.errores;
    EXPECT_EQ(r.errores, "tramola-sim: el escenario no es JSON válido\n");
    EXPECT_EQ(r.salida, "");
  }
}

// A four-finger slide up raises the volume as it goes: the engine stopped halfway through hears
// only the first half, so the slide's frames must take turns with the later step.
TEST(Escenario, LosCuadrosDeUnGestoSeIntercalanConLosPasosPosteriores) {
  Opciones opciones;
  // Only the kinds the loop looks at are printed: the actions, and the trackpad line that marks
  // the stop.
  opciones.solo = {"accion", "trackpad"};
  std::ostringstream salida, errores;
  // The slide runs from 1 to 2 s at 30 frames a second, and the stop falls in the middle, at 1.5.
  ASSERT_EQ(ejecutar(R"({"pasos": [
                           {"t": 1, "gesto": {"desde": [[0.4, 0.2], [0.45, 0.2], [0.5, 0.2], [0.55, 0.2]],
                                              "hasta": [[0.4, 0.8], [0.45, 0.8], [0.5, 0.8], [0.55, 0.8]],
                                              "duracion": 1, "hz": 30}},
                           {"t": 1.5, "motor": "detener"}]})",
                     salida, errores, opciones),
            kTerminado)
      << errores.str();
  std::istringstream lineas(salida.str());
  int acciones = 0;
  bool detenido = false;
  // Lines come in the order things happened, so a flag set at the stop is enough to catch an
  // action that comes after it.
  for (std::string l; std::getline(lineas, l);) {
    auto j = nlohmann::json::parse(l);
    if (j["que"] == "trackpad" && j["accion"] == "detener") {
      // The exact time shows that the stop did not wait for the slide to finish at 2 s.
      EXPECT_EQ(j["t"], 1.5);
      detenido = true;
    }
    if (j["que"] == "accion") {
      EXPECT_FALSE(detenido) << l;
      ++acciones;
    }
  }
  // Without these two checks an empty transcript would pass, as the loop would have had nothing to
  // object to.
  EXPECT_TRUE(detenido);
  EXPECT_GT(acciones, 0);
}

// What `--solo` relies on: only the named kinds are printed, and a kind that no line has is
// refused rather than silently matching nothing.
TEST(Escenario, SoloImprimeLosTiposPedidosYRechazaLosQueNoExisten) {
  const char* escenario = R"({"pasos": [{"t": 1, "accion": {"nombre": "clickMedioSintetico"}}]})";
  Opciones opciones;
  // The scenario produces effects of other kinds as well; the expected text shows that the two
  // kinds asked for keep their order in time.
  opciones.solo = {"accion", "log"};
  std::ostringstream salida, errores;
  ASSERT_EQ(ejecutar(escenario, salida, errores, opciones), kTerminado) << errores.str();
  // Compared as exact text, which also fixes the order of the keys and the way times are written
  // (0.0, not 0).
  EXPECT_EQ(salida.str(),
            "{\"t\":0.0,\"que\":\"log\",\"texto\":\"Tramola: escuchando 1 trackpad(s)\"}\n"
            "{\"t\":0.0,\"que\":\"log\",\"texto\":\"Tramola: escuchando el teclado\"}\n"
            "{\"t\":1.0,\"que\":\"accion\",\"args\":{},\"nombre\":\"clickMedioSintetico\"}\n");

  // One valid kind does not save the list: the unknown one is named, and the run is refused before
  // it prints anything.
  opciones.solo = {"accion", "acciones"};
  std::ostringstream nada, error;
  EXPECT_EQ(ejecutar(escenario, nada, error, opciones), kRechazado);
  EXPECT_EQ(error.str(), "tramola-sim: no hay líneas de tipo \"acciones\"\n");
  EXPECT_EQ(nada.str(), "");
}

// Returns the whole file as text. A path that cannot be opened gives an empty string and no error,
// which is why the story test checks first that the transcript exists.
std::string leer(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A stored transcript may start with {"solo": [KINDS…]}: the story then checks only those kinds
// of line, so that a change elsewhere (in start-up, say) leaves it alone.
struct Esperada {
  // How the story must be run for its output to be comparable with lineas.
  Opciones opciones;
  std::string lineas;
};

// Splits a stored transcript into the options to run with and the lines to expect. Without a
// header the options stay at their defaults and the text is left untouched.
Esperada esperada(const fs::path& p) {
  Esperada e{{}, leer(p)};
  auto finPrimera = e.lineas.find('\n');
  // The final false makes the parser return a discarded value instead of throwing, so a first line
  // that is not JSON simply counts as no header.
  auto primera = nlohmann::json::parse(e.lineas.substr(0, finPrimera), nullptr, false);
  // An ordinary transcript line is an object as well; the "solo" key is what tells the header
  // apart.
  if (primera.is_object() && primera.contains("solo")) {
    e.opciones.solo = primera["solo"].get<std::vector<std::string>>();
    // Removes the header together with its newline, since the simulator never prints it.
    e.lineas.erase(0, finPrimera + 1);
  }
  return e;
}

TEST(Escenario, TrasSalirElMotorSeDetieneYLosPasosSiguientesNoSeJuegan) {
  // Both later steps are valid and fall before fin, so the only thing that can keep them from
  // playing is the exit at 1 s.
  auto r = correr(R"({"pasos": [{"t": 1, "salir": true}, {"t": 2, "ajuste": {"clave": "x",
                      "valor": 1}}, {"t": 2, "accion": {"nombre": "clickMedioSintetico"}}],
                      "fin": 3})");
  ASSERT_EQ(r.estado, kTerminado) << r.errores;
  // The engine stops with the application (its timers go with it), and nothing of t = 2 plays.
  EXPECT_NE(r.salida.find(R"({"t":1.0,"que":"trackpad","accion":"detener","dispositivo":1})"),
            std::string::npos)
      << r.salida;
  // Searches for the time itself, so any line at 2 s fails, whatever its kind.
  EXPECT_EQ(r.salida.find(R"("t":2.0)"), std::string::npos) << r.salida;
}

std::vector<std::string> historiasGuardadas() {
  std::vector<std::string> nombres;
  for (const auto& entrada : fs::directory_iterator(TRAMOLA_ESCENARIOS))
    if (entrada.path().extension() == ".json") nombres.push_back(entrada.path().stem().string());
  // Directory order is unspecified; sorting keeps the order of the tests the same from one machine
  // to another.
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

// With a wrong or empty folder the suite below would have no cases and no transcript would be
// compared, so that situation gets a failure of its own.
TEST(Escenario, HayHistoriasGuardadas) {
  EXPECT_FALSE(historiasGuardadas().empty());
}

// Every story under tests/scenarios plays to the transcript stored beside it, each one a test of
// its own so that one failing story does not hide the others.
class Historia : public ::testing::TestWithParam<std::string> {};

TEST_P(Historia, DaLaTranscripcionGuardada) {
  fs::path escenario = fs::path(TRAMOLA_ESCENARIOS) / (GetParam() + ".json");
  fs::path transcripcion = fs::path(TRAMOLA_ESCENARIOS) / (GetParam() + ".transcripcion.jsonl");
  // A story without a transcript fails here and is not skipped, so adding one means adding both
  // files.
  ASSERT_TRUE(fs::exists(transcripcion)) << "falta " << transcripcion;
  auto e = esperada(transcripcion);
  std::ostringstream salida, errores;
  EXPECT_EQ(ejecutar(leer(escenario), salida, errores, e.opciones), kTerminado) << errores.str();
  // An empty transcript, or one with only a header, would otherwise match a run that printed
  // nothing.
  EXPECT_NE(e.lineas, "");
  EXPECT_EQ(salida.str(), e.lineas);
}

// The list is read when the tests are registered, so a new story needs no change here. Its file
// name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and wants no repeats.
INSTANTIATE_TEST_SUITE_P(Guardadas, Historia, ::testing::ValuesIn(historiasGuardadas()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// Plays the example in the readable format, which the transcripts do not cover. It asks only for a
// normal end and one familiar message, so the example can be edited without updating a stored
// output.
TEST(Escenario, LaDemostracionCorreHastaElFinal) {
  Opciones legible;
  legible.formato = Formato::legible;
  std::ostringstream salida, errores;
  EXPECT_EQ(ejecutarArchivo(std::string(TRAMOLA_EJEMPLOS) + "/demo.json", salida, errores, legible),
            kTerminado)
      << errores.str();
  EXPECT_NE(salida.str().find("Tramola: escuchando"), std::string::npos);
}

}  // namespace
}  // namespace tramola::escenario
