/*
 * Reads the command line of the two commands that play a scenario and hands the result to
 * escenario::ejecutarArchivo. Both fill a Pedido through one shared option reader, whose callbacks
 * write into it while the arguments are read. They differ in their format flags, in what a missing
 * path means and in who finishes the output: ejecutarDemo returns its status as it is, while
 * ejecutarTramolaSim passes its own through terminarComando.
 */
#include "main/comando_escenario.h"

#include <initializer_list>
#include <optional>
#include <sstream>

#include "escenario/escenario.h"
#include "main/lector_opciones.h"
#include "main/salida_comando.h"

namespace tramola {
namespace {

constexpr const char* kUsoSim =
    "Uso: tramola-sim [--legible | --relato] [--solo TIPOS] ESCENARIO.json\n"
    "\n"
    "Arma el escritorio simulado que describe ESCENARIO.json, arranca Tramola en él, reproduce\n"
    "los pasos en tiempo virtual e imprime la transcripción: un objeto JSON por línea, en el\n"
    "orden en que ocurrieron los efectos. El formato está en docs/scenarios.md.\n"
    "\n"
    "  --legible      columnas alineadas en lugar de JSON\n"
    "  --relato       el relato para leer: cada paso en palabras, y lo que hizo Tramola\n"
    "  --solo TIPOS   solo las líneas de esos tipos, separados por comas (por ejemplo\n"
    "                 accion,publicado)\n"
    "  --help         esta ayuda\n"
    "\n"
    "Estado de salida: 0 el escenario corrió hasta el final; 1 no se pudo leer el archivo o\n"
    "escribir la transcripción; 2 el escenario está mal formado o pide algo que todavía no se\n"
    "simula.\n";

// An empty text gives no parts and a trailing comma adds none, but an inner empty part stays:
// "a,,b" gives "a", "" and "b".
std::vector<std::string> separarPorComas(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string parte; std::getline(in, parte, ',');) r.push_back(parte);
  return r;
}

// What a command line asks of the scenario runner.
struct Pedido {
  escenario::Opciones opciones;
  // Empty until a word is read: the demo then falls back to its own scenario, the simulator
  // refuses.
  std::optional<std::string> ruta;
};

struct OpcionFormato {
  const char* nombre;
  escenario::Formato formato;
};

// The options that `tramola demo` and `tramola-sim` share; each of `formatos` moves the output to
// its form, away from the command's usual one.
LectorOpciones lectorEscenario(Pedido& p, const std::string& uso,
                               std::initializer_list<OpcionFormato> formatos) {
  // The callbacks keep a reference to `p`, so it must outlive the reader. The program name is
  // taken here, so a caller that changes it does so before.
  LectorOpciones lector(p.opciones.programa, uso);
  for (const auto& f : formatos) {
    // `f` is captured by copy: the list it comes from is gone by the time the flag is read.
    lector.bandera(f.nombre, [&p, f] { p.opciones.formato = f.formato; });
  }
  lector
      .conValor("--solo",
                [&p](const std::string& tipos) -> std::string {
                  // Replaces the earlier list, so the last --solo wins.
                  p.opciones.solo = separarPorComas(tipos);
                  if (p.opciones.solo.empty()) return "--solo necesita al menos un tipo de línea";
                  for (const auto& que : p.opciones.solo) {
                    if (!escenario::esTipoDeLinea(que))
                      return "no hay líneas de tipo \"" + que + "\"";
                  }
                  return {};
                })
      .palabras([&p](const std::string& ruta) -> std::string {
        if (p.ruta) return "un solo escenario por vez";
        p.ruta = ruta;
        return {};
      });
  return lector;
}

}  // namespace

int ejecutarDemo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& rutaDemo, const std::string& porque, const std::string& uso) {
  Pedido p;
  // Set before reading, so that a flag can replace it. No demo flag asks for the story, so finding
  // it afterwards means that no format was chosen.
  p.opciones.formato = escenario::Formato::relato;
  p.opciones.programa = "tramola demo";
  auto lector = lectorEscenario(
      p, uso, {{"--json", escenario::Formato::json}, {"--detalle", escenario::Formato::legible}});
  if (auto estado = lector.leer(args, out, err)) return *estado;
  // Chosen kinds of line are internal lines: the story has no room for them.
  if (!p.opciones.solo.empty() && p.opciones.formato == escenario::Formato::relato)
    p.opciones.formato = escenario::Formato::legible;
  std::string ruta = p.ruta.value_or(rutaDemo);
  // Goes to `err`, which keeps this notice out of the transcript on `out`.
  err << "Tramola: " << porque << "; se reproduce " << ruta << " en el escritorio simulado\n";
  return escenario::ejecutarArchivo(ruta, out, err, p.opciones);
}

int ejecutarTramolaSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Pedido p;
  auto lector = lectorEscenario(
      p, kUsoSim,
      {{"--legible", escenario::Formato::legible}, {"--relato", escenario::Formato::relato}});
  // Each step runs only while there is no status yet, so --help without a scenario is no misuse,
  // and by the last line a status is always set.
  auto estado = lector.leer(args, out, err);
  if (!estado && !p.ruta) estado = lector.malUso(err, "falta el escenario");
  if (!estado) estado = escenario::ejecutarArchivo(*p.ruta, out, err, p.opciones);
  return terminarComando(out, err, "tramola-sim", *estado);
}

}  // namespace tramola
