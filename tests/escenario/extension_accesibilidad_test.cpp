/*
 * Feeds JSON scenarios to ejecutar() and checks which are refused, and that the error text points
 * at the offending key. Small builders wrap a fragment in just enough JSON to reach the part under
 * test, and correr() turns the run into a status plus an error string. One table covers the
 * refusals; the closing test covers values at the edge of what is accepted.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "escenario/escenario.h"

namespace tramola::escenario {
namespace {

// Overwrites errores, so a caller may reuse one string across runs. Ordinary output goes to a
// local stream and is dropped, since only the status and the errors are judged.
int correr(const std::string& texto, std::string& errores) {
  std::ostringstream salida, err;
  int estado = ejecutar(texto, salida, err);
  errores = err.str();
  return estado;
}

// claves is pasted in raw after a comma, so it must hold at least one complete key and value. The
// pid is fixed at 10.
std::string app(const std::string& claves) {
  return R"({"escritorio": {"apps": [{"pid": 10, )" + claves + "}]}}";
}

// args is raw JSON and goes in unquoted, while nombre is placed between quotes without escaping.
std::string paso(const std::string& nombre, const std::string& args) {
  return R"({"pasos": [{"t": 1, "accion": {"nombre": ")" + nombre + R"(", "args": )" + args +
         "}}]}";
}

// Wraps from the inside out, so the chain is niveles + 1 elements deep: anidado(2) gives n1 > n0 >
// hoja. The ids differ because a repeated id is refused on its own account, which would hide the
// depth check.
std::string anidado(int niveles) {
  std::string s = R"({"id": "hoja"})";
  for (int i = 0; i < niveles; ++i)
    s = R"({"id": "n)" + std::to_string(i) + R"(", "hijos": [)" + s + "]}";
  return app(R"("ventanas": [)" + s + "]");
}

TEST(EscenarioAccesibilidad, LoMalFormadoSeRechazaNombrandoLaClave) {
  // Pairs a bad scenario with text its error must contain. The closing ": " pins the path's end:
  // "escritorio.apps[0]: " does not match an error about "escritorio.apps[0].pid: ". For
  // duplicates the later entry is blamed, so two apps with pid 1 give apps[1].pid, and element ids
  // must be unique across apps as well as within one.
  const std::pair<std::string, std::string> casos[] = {
      {R"({"escritorio": {"apps": {}}})", "escritorio.apps: "},
      {R"({"escritorio": {"apps": [{"bundle": "x"}]}})", "escritorio.apps[0]: "},
      {R"({"escritorio": {"apps": [{"pid": 0}]}})", "escritorio.apps[0].pid: "},
      {R"({"escritorio": {"apps": [{"pid": 1}, {"pid": 1}]}})", "escritorio.apps[1].pid: "},
      {app(R"("politica": "fondo")"), "escritorio.apps[0].politica: "},
      {app(R"("ventanas": [{"rol": "AXWindow"}])"), "escritorio.apps[0].ventanas[0]: "},
      {app(R"("ventanas": [{"id": ""}])"), "escritorio.apps[0].ventanas[0].id: "},
      {app(R"("ventanas": [{"id": "a", "color": 1}])"), "\"color\""},
      {app(R"("ventanas": [{"id": "a", "hijos": [{"id": "a"}]}])"),
       "escritorio.apps[0].ventanas[0].hijos[0].id: "},
      {R"({"escritorio": {"apps": [{"pid": 1, "menu": [{"id": "a"}]},
                                   {"pid": 2, "menu": [{"id": "a"}]}]}})",
       "escritorio.apps[1].menu[0].id: "},
      {app(R"("foco": "nadie")"), "escritorio.apps[0].foco: "},
      {app(R"("ventanas": [{"id": "a", "cancelar": "nadie"}])"),
       "escritorio.apps[0].ventanas[0].cancelar: "},
      {app(R"("menu": [{"id": "a", "enfocada": true}])"), "escritorio.apps[0].menu[0].enfocada: "},
      {app(R"("ventanas": [{"id": "a", "marco": [0, 0, -1, 5]}])"),
       "escritorio.apps[0].ventanas[0].marco[2]: "},
      {app(R"("ventanas": [{"id": "a", "demora": -1}])"),
       "escritorio.apps[0].ventanas[0].demora: "},
      {app(R"("ventanas": [{"id": "a", "rechaza": "AXPress"}])"),
       "escritorio.apps[0].ventanas[0].rechaza: "},
      {app(R"("ventanas": [{"id": "a", "atributos": {"AXValue": [1]}}])"),
       "escritorio.apps[0].ventanas[0].atributos.AXValue: "},
      {app(R"("ventanas": [{"id": "a", "atributos": {"AXChildren": 1}}])"),
       "escritorio.apps[0].ventanas[0].atributos.AXChildren: "},
      {app(R"("ventanas": [{"id": "a", "rol": "AXWindow", "atributos": {"AXRole": 3}}])"),
       "escritorio.apps[0].ventanas[0].atributos.AXRole: "},
      {anidado(70), "niveles"},
      {R"({"escritorio": {"frente": 10}})", "escritorio.frente: "},
      {R"({"escritorio": {"apps": [{"pid": 10}], "frente": 11}})", "escritorio.frente: "},
      {R"({"escritorio": {"ventanas": [{"numero": 1, "pid": 10}]}})", "escritorio.ventanas[0]: "},
      {R"({"escritorio": {"ventanas": [{"numero": 1, "pid": 10, "marco": [0, 0, 1, 1],
                                         "elemento": "a"}]}})",
       "escritorio.ventanas[0]: "},
      {R"({"escritorio": {"apps": [{"pid": 10, "ventanas": [{"id": "a", "marco": [0, 0, 1, 1]}]}],
                          "ventanas": [{"numero": 1, "pid": 11, "elemento": "a"}]}})",
       "escritorio.ventanas[0].elemento: "},
      {R"({"escritorio": {"apps": [{"pid": 10, "ventanas": [{"id": "a"}]}],
                          "ventanas": [{"numero": 1, "pid": 10, "elemento": "a"}]}})",
       "escritorio.ventanas[0].elemento: "},
      {R"({"escritorio": {"ventanas": [{"numero": 1, "pid": 10, "marco": [0, 0, 1, 1]},
                                        {"numero": 1, "pid": 10, "marco": [0, 0, 1, 1]}]}})",
       "escritorio.ventanas[1].numero: "},
      {R"({"escritorio": {"ventanas": [{"numero": 1, "pid": 10, "alfa": 2,
                                         "marco": [0, 0, 1, 1]}]}})",
       "escritorio.ventanas[0].alfa: "},
      {R"({"pasos": [{"t": 1, "frente": "Safari"}]})", "pasos[0].frente: "},
      {paso("mitadVentana", "{}"), "pasos[0].accion.args: "},
      {paso("mitadVentana", R"({"izquierda": 1})"), "pasos[0].accion.args.izquierda: "},
      {paso("maximizarVentana", R"({"ventana": "a"})"), "pasos[0].accion.args: "},
      {paso("accionBotonVerde",
            R"({"boton": "b", "ventana": "v", "numeroVentana": -1, "pantallaCompleta": true})"),
       "pasos[0].accion.args.numeroVentana: "},
      {paso("pulsarTecla", R"({"codigo": 15, "banderas": 0, "caracter": "ab"})"),
       "pasos[0].accion.args.caracter: "},
      {paso("pulsarTecla", R"({"codigo": 70000, "banderas": 0})"), "pasos[0].accion.args.codigo: "},
      {paso("reglaEsc", R"({"evento": {"banderas": 0}})"), "pasos[0].accion.args.evento: "},
      {paso("reglaFinder", R"({"evento": {"codigo": 36, "tipo": 10}})"),
       "pasos[0].accion.args.evento: "},
      {paso("abrirAppTeclaF", R"({"bundleId": 3})"), "pasos[0].accion.args.bundleId: "},
  };
  for (const auto& [texto, nombra] : casos) {
    std::string errores;
    EXPECT_EQ(correr(texto, errores), kRechazado) << texto;
    // Looks for the fragment anywhere in the output, so wording around the path can change without
    // breaking the row.
    EXPECT_NE(errores.find(nombra), std::string::npos) << texto << " → " << errores;
  }
}

TEST(EscenarioAccesibilidad, LoBienFormadoSeAcepta) {
  std::string errores;
  // Makes a chain of 61 elements, the accepted counterpart of the 71 refused above; a new depth
  // limit must fall between them or these two cases need changing.
  EXPECT_EQ(correr(anidado(60), errores), kTerminado) << errores;
  // Gathers edge values: the largest signed 32-bit pid, the largest unsigned 32-bit window number,
  // a negative layer, zero alpha and an empty frame. Window pid 99 belongs to no listed app, which
  // is allowed when the window has its own marco. "ñ" takes two bytes in UTF-8 yet counts as one
  // character, unlike the refused "ab".
  EXPECT_EQ(correr(R"({"escritorio": {"apps": [{"pid": 10}, {"pid": 2147483647}], "frente": null,
                                      "ventanas": [{"numero": 4294967295, "pid": 99,
                                                    "capa": -20, "alfa": 0, "marco": [0, 0, 0, 0]}]},
                       "pasos": [{"t": 1, "frente": null}, {"t": 2, "frente": 10},
                                 {"t": 3, "accion": {"nombre": "pulsarTecla",
                                  "args": {"codigo": 0, "banderas": 0, "caracter": "ñ"}}}]})",
                   errores),
            kTerminado)
      << errores;
}

}  // namespace
}  // namespace tramola::escenario
