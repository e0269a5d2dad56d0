// tramola: the menu-bar application. Without a desktop to run on, it plays the demonstration
// scenario on the simulated desktop instead.
#include <iostream>
#include <string>
#include <vector>

#include "escenario/escenario.h"
#include "main/comando_defaults.h"

namespace {

constexpr const char* kUso =
    "Uso: tramola [demo [--json] [ESCENARIO.json]]\n"
    "     tramola defaults read|write|delete CLAVE [VALOR]\n"
    "\n"
    "Sin argumentos, en una máquina sin escritorio, reproduce la demostración en el escritorio\n"
    "simulado y muestra lo que hizo Tramola.\n"
    "\n"
    "  demo        reproduce un escenario (por omisión, la demostración) en forma legible;\n"
    "              con --json, una línea JSON por efecto\n"
    "  defaults    lee o cambia a mano un ajuste guardado (tramola defaults --help)\n"
    "  --help      esta ayuda\n";

int demo(const std::vector<std::string>& args) {
  auto formato = tramola::escenario::Formato::legible;
  std::string ruta = TRAMOLA_DEMO;
  bool rutaDada = false;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUso;
      return 0;
    } else if (a == "--json") {
      formato = tramola::escenario::Formato::json;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "tramola: opción desconocida " << a << "\n\n" << kUso;
      return 2;
    } else if (!rutaDada) {
      ruta = a;
      rutaDada = true;
    } else {
      std::cerr << "tramola: un solo escenario por vez\n\n" << kUso;
      return 2;
    }
  }
  std::cerr << "Tramola: no hay escritorio donde correr; se reproduce " << ruta
            << " en el escritorio simulado\n";
  return tramola::escenario::ejecutarArchivo(ruta, std::cout, std::cerr, formato);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return demo({});
  const std::string orden = args.front();
  std::vector<std::string> resto(args.begin() + 1, args.end());
  if (orden == "--help" || orden == "-h") {
    std::cout << kUso;
    return 0;
  }
  if (orden == "defaults") return tramola::ejecutarComandoDefaults(resto, std::cout, std::cerr);
  if (orden == "demo") return demo(resto);
  std::cerr << "tramola: orden desconocida \"" << orden << "\"\n\n" << kUso;
  return 2;
}
