// tramola-sim: plays a scenario on the simulated desktop and prints the transcript.
#include <iostream>
#include <string>
#include <vector>

#include "escenario/escenario.h"

namespace {

constexpr const char* kUso =
    "Uso: tramola-sim [--legible] ESCENARIO.json\n"
    "\n"
    "Arma el escritorio simulado que describe ESCENARIO.json, arranca Tramola en él, reproduce\n"
    "los pasos en tiempo virtual e imprime la transcripción: un objeto JSON por línea, en el\n"
    "orden en que ocurrieron los efectos. El formato está en docs/scenarios.md.\n"
    "\n"
    "  --legible   columnas alineadas en lugar de JSON\n"
    "  --help      esta ayuda\n"
    "\n"
    "Estado de salida: 0 el escenario corrió hasta el final; 1 no se pudo leer el archivo;\n"
    "2 el escenario está mal formado o pide algo que todavía no se simula.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto formato = tramola::escenario::Formato::json;
  std::string ruta;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUso;
      return 0;
    } else if (a == "--legible") {
      formato = tramola::escenario::Formato::legible;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "tramola-sim: opción desconocida " << a << "\n\n" << kUso;
      return 2;
    } else if (ruta.empty()) {
      ruta = a;
    } else {
      std::cerr << "tramola-sim: un solo escenario por vez\n\n" << kUso;
      return 2;
    }
  }
  if (ruta.empty()) {
    std::cerr << "tramola-sim: falta el escenario\n\n" << kUso;
    return 2;
  }
  return tramola::escenario::ejecutarArchivo(ruta, std::cout, std::cerr, formato);
}
