#include "main/comandos.h"

#include <optional>

#include "main/aplicacion_linux.h"
#include "main/comando_defaults.h"
#include "main/comando_escenario.h"
#include "main/comando_grabacion.h"
#include "main/lector_opciones.h"
#include "main/pedido_ajustes.h"
#include "main/salida_comando.h"

namespace tramola {
namespace {

constexpr const char* kUsoTramola =
    "Uso: tramola [escritorio]\n"
    "     tramola ajustes\n"
    "     tramola demo [--json] [--solo TIPOS] [ESCENARIO.json]\n"
    "     tramola grabacion [--legible] ARCHIVO\n"
    "     tramola defaults read|write|delete CLAVE [VALOR]\n"
    "\n"
    "Sin argumentos, con una pantalla X11 y al menos un touchpad que se pueda leer, Tramola corre\n"
    "en este escritorio: lee los touchpads (evdev) y hace de verdad el click medio, las teclas\n"
    "multimedia y de brillo y la vista de ventanas, hasta Ctrl-C. Si falta la pantalla o ningún\n"
    "touchpad se puede leer, dice por qué en una línea y reproduce la demostración en el\n"
    "escritorio simulado.\n"
    "\n"
    "Para leer los touchpads hay que pertenecer al grupo input:\n"
    "    sudo usermod -aG input $USER    (y volver a iniciar la sesión)\n"
    "La vista de ventanas usa GNOME Shell o KDE; en otro escritorio, la orden que la abre:\n"
    "    tramola defaults write TRVistaGeneral \"ORDEN ARGUMENTOS\"\n"
    "\n"
    "  escritorio  corre en este escritorio aunque ningún touchpad se pueda leer\n"
    "  ajustes     abre la ventana de ajustes de la copia que ya corre, o arranca una\n"
    "              nueva en este escritorio y la abre\n"
    "  demo        reproduce un escenario (por omisión, la demostración) en forma legible;\n"
    "              con --json, una línea JSON por efecto; con --solo, solo las líneas de esos\n"
    "              tipos, separados por comas (por ejemplo accion,publicado)\n"
    "  grabacion   reproduce una grabación de touchpad y explica cada gesto\n"
    "              (tramola grabacion --help)\n"
    "  defaults    lee o cambia a mano un ajuste guardado (tramola defaults --help)\n"
    "  --help      esta ayuda\n";

// `tramola escritorio` and `tramola ajustes` take no words: only the help.
std::optional<int> sinArgumentos(const std::string& programa, const std::vector<std::string>& args,
                                 std::ostream& out, std::ostream& err) {
  return LectorOpciones(programa, kUsoTramola).leer(args, out, err);
}

}  // namespace

int ejecutarTramola(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::string& rutaDemo) {
  if (args.empty()) {
    auto escritorio = buscarEscritorio(true);
    if (escritorio.plataforma) {
      return terminarComando(out, err, "tramola", correrAplicacion(*escritorio.plataforma));
    }
    return terminarComando(out, err, "tramola demo",
                           ejecutarDemo({}, out, err, rutaDemo, escritorio.motivo, kUsoTramola));
  }
  const std::string& orden = args.front();
  std::vector<std::string> resto(args.begin() + 1, args.end());
  if (orden == "--help" || orden == "-h") {
    out << kUsoTramola;
    return terminarComando(out, err, "tramola", 0);
  }
  if (orden == "defaults") {
    return terminarComando(out, err, "tramola defaults", ejecutarComandoDefaults(resto, out, err));
  }
  if (orden == "escritorio") {
    if (auto estado = sinArgumentos("tramola escritorio", resto, out, err))
      return terminarComando(out, err, "tramola escritorio", *estado);
    auto escritorio = buscarEscritorio(false);
    if (!escritorio.plataforma) {
      err << "tramola escritorio: " << escritorio.motivo << "\n";
      return 1;
    }
    return terminarComando(out, err, "tramola escritorio",
                           correrAplicacion(*escritorio.plataforma));
  }
  if (orden == "ajustes") {
    if (auto estado = sinArgumentos("tramola ajustes", resto, out, err))
      return terminarComando(out, err, "tramola ajustes", *estado);
    std::string motivo;
    auto ruta = rutaPedidoAjustes(motivo);
    if (ruta && pedirAjustes(*ruta)) {
      out << "Tramola: se abrieron los ajustes de la copia que ya está corriendo\n";
      return terminarComando(out, err, "tramola ajustes", 0);
    }
    auto escritorio = buscarEscritorio(false);
    if (!escritorio.plataforma) {
      err << "tramola ajustes: no hay una copia corriendo y no se puede arrancar una: "
          << escritorio.motivo << "\n";
      return 1;
    }
    return terminarComando(out, err, "tramola ajustes",
                           correrAplicacion(*escritorio.plataforma, true));
  }
  if (orden == "grabacion") {
    return terminarComando(out, err, "tramola grabacion",
                           ejecutarComandoGrabacion(resto, out, err));
  }
  if (orden == "demo") {
    return terminarComando(
        out, err, "tramola demo",
        ejecutarDemo(resto, out, err, rutaDemo, "no hay escritorio donde correr", kUsoTramola));
  }
  err << "tramola: orden desconocida \"" << orden << "\"\n\n" << kUsoTramola;
  return 2;
}

}  // namespace tramola
