#include "escenario/escenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tramola::escenario {
namespace {

namespace fs = std::filesystem;

struct Resultado {
  int estado;
  std::string salida;
  std::string errores;
};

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
      {R"({"inicio": "app"})", "inicio"},
      {R"({"escritorio": {"apps": []}})", "escritorio.apps"},
      {R"({"escritorio": {"nube": true}})", "\"nube\""},
      {R"({"escritorio": {"trackpads": -1}})", "escritorio.trackpads"},
      {R"({"pasos": [{"t": 1, "tecla": {"codigo": 0}}]})", "pasos[0].tecla"},
      {R"({"pasos": [{"t": 1, "volar": true}]})", "pasos[0].volar"},
      {R"({"pasos": [{"t": 2, "despertar": true}, {"t": 1, "despertar": true}]})", "pasos[1].t"},
      {R"({"pasos": [{"t": 1, "despertar": true, "trackpads": 2}]})", "pasos[0]"},
      {R"({"pasos": [{"despertar": true}]})", "pasos[0]"},
      {R"({"pasos": [{"t": 1, "cuadro": [[0.5]]}]})", "pasos[0].cuadro[0]"},
      {R"({"pasos": [{"t": 1, "gesto": {"desde": [[0, 0]], "hasta": [], "duracion": 1}}]})",
       "pasos[0].gesto"},
      {R"({"pasos": [{"t": 1, "ajuste": {"clave": "x"}}]})", "pasos[0].ajuste"},
      {R"({"fin": -3})", "fin"},
  };
  for (const auto& [texto, nombra] : casos) {
    auto r = correr(texto);
    EXPECT_EQ(r.estado, kRechazado) << texto;
    EXPECT_NE(r.errores.find(nombra), std::string::npos) << texto << " → " << r.errores;
    EXPECT_EQ(r.salida, "") << texto;
  }
}

TEST(Escenario, ElArchivoEnteroEsElEscenarioYNadaPuedeSeguirloNiTrasUnNul) {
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

TEST(Escenario, UnArchivoQueNoExisteNoSeLee) {
  std::ostringstream salida, errores;
  EXPECT_EQ(ejecutarArchivo("/no/existe.json", salida, errores), kNoLeido);
}

std::string leer(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every story under tests/scenarios plays to the transcript stored beside it.
TEST(Escenario, LasHistoriasDanLaTranscripcionGuardada) {
  int historias = 0;
  for (const auto& entrada : fs::directory_iterator(TRAMOLA_ESCENARIOS)) {
    if (entrada.path().extension() != ".json") continue;
    ++historias;
    auto esperada = entrada.path();
    esperada.replace_extension(".transcripcion.jsonl");
    SCOPED_TRACE(entrada.path().filename().string());
    auto r = correr(leer(entrada.path()));
    EXPECT_EQ(r.estado, kTerminado) << r.errores;
    ASSERT_TRUE(fs::exists(esperada)) << "falta " << esperada << "; la transcripción fue:\n"
                                      << r.salida;
    EXPECT_EQ(r.salida, leer(esperada));
  }
  EXPECT_GT(historias, 0);
}

TEST(Escenario, LaDemostracionCorreHastaElFinal) {
  std::ostringstream salida, errores;
  EXPECT_EQ(ejecutarArchivo(std::string(TRAMOLA_EJEMPLOS) + "/demo.json", salida, errores,
                            Formato::legible),
            kTerminado)
      << errores.str();
  EXPECT_NE(salida.str().find("Tramola: escuchando"), std::string::npos);
}

}  // namespace
}  // namespace tramola::escenario
