/*
 * Picks a command by the first word and hands the remaining words to its runner. With no words at
 * all, decidirArranque chooses between the demonstration and the desktop application. The paths
 * that run the application first need a platform from buscarEscritorio and dereference it only
 * after checking it is there. Runners' statuses pass through terminarComando, so lost output turns
 * a success into 1.
 */
#include "main/comandos.h"

#include <optional>

#include "main/aplicacion_linux.h"
#include "main/comando_defaults.h"
#include "main/comando_escenario.h"
#include "main/comando_grabacion.h"
#include "main/lector_opciones.h"
#include "main/pedido_ajustes.h"
#include "main/salida_comando.h"
#include "main/sesion.h"

namespace tramola {
namespace {

// Also the usage that LectorOpciones shows for `escritorio` and `ajustes`, the one handed to
// ejecutarDemo and the one printed after an unknown command. A new command needs its lines here as
// well as a branch in ejecutarTramola.
constexpr const char* kUsoTramola =
    "Uso: tramola [escritorio]\n"
    "     tramola ajustes\n"
    "     tramola demo [--json | --detalle] [--solo TIPOS] [ESCENARIO.json]\n"
    "     tramola grabacion [--legible] ARCHIVO\n"
    "     tramola defaults read|write|delete CLAVE [VALOR]\n"
    "\n"
    "Sin argumentos, en un escritorio, Tramola es la aplicación: el ícono en la bandeja y sus\n"
    "ventanas; lee los touchpads (evdev) y hace de verdad el click medio, las teclas multimedia\n"
    "y de brillo y la vista de ventanas, hasta que se elige Salir (en el menú del ícono o en la\n"
    "ventana de ajustes) o Ctrl-C. Si ya hay una copia corriendo, abre sus ajustes y termina.\n"
    "Con el paquete instalado, la sesión activa lee los touchpads sin pedir nada; si todavía no\n"
    "puede leerlos, lo dice su ventana del permiso, con la orden que lo arregla:\n"
    "    sudo usermod -aG input $USER    (y volver a iniciar la sesión)\n"
    "Sin pantalla (ni DISPLAY ni WAYLAND_DISPLAY) reproduce la demostración en el escritorio\n"
    "simulado, como tramola demo.\n"
    "La vista de ventanas usa GNOME Shell o KDE; en otro escritorio, la orden que la abre:\n"
    "    tramola defaults write TRVistaGeneral \"ORDEN ARGUMENTOS\"\n"
    "\n"
    "  escritorio  corre en este escritorio, como sin argumentos, pero sin pantalla no\n"
    "              reproduce la demostración: dice por qué y termina\n"
    "  ajustes     abre la ventana de ajustes de la copia que ya corre, o arranca una\n"
    "              nueva en este escritorio y la abre\n"
    "  demo        reproduce un escenario (por omisión, la demostración) y lo cuenta: cada\n"
    "              paso en palabras y lo que hizo Tramola; con --detalle, cada línea interna\n"
    "              en columnas; con --json, una línea JSON por efecto; con --solo, solo las\n"
    "              líneas de esos tipos, separados por comas (por ejemplo accion,publicado)\n"
    "  grabacion   reproduce una grabación de touchpad y explica cada gesto\n"
    "              (tramola grabacion --help)\n"
    "  defaults    lee o cambia a mano un ajuste guardado (tramola defaults --help)\n"
    "  --help      esta ayuda\n";

// `tramola escritorio` and `tramola ajustes` take no words: only the help.
std::optional<int> sinArgumentos(const std::string& programa, const std::vector<std::string>& args,
                                 std::ostream& out, std::ostream& err) {
  // No option or word is registered, so `tramola ajustes x` gives 2, `tramola ajustes --help`
  // gives 0, and no words give none, which lets the command go on.
  return LectorOpciones(programa, kUsoTramola).leer(args, out, err);
}

}  // namespace

int ejecutarTramola(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::string& rutaDemo) {
  if (args.empty()) {
    // Decided once: the same result gives the session to search for a desktop and, for the
    // demonstration, the reason to show.
    auto arranque = decidirArranque();
    if (arranque.modo == Arranque::Modo::demo) {
      return terminarComando(out, err, "tramola demo",
                             ejecutarDemo({}, out, err, rutaDemo, arranque.motivo, kUsoTramola));
    }
    auto escritorio = buscarEscritorio(arranque.sesion);
    if (!escritorio.plataforma) {
      err << "tramola: " << escritorio.motivo << "\n";
      return terminarComando(out, err, "tramola", 1);
    }
    return terminarComando(out, err, "tramola", correrAplicacion(*escritorio.plataforma));
  }
  // Valid only because the empty list has already returned: front() and begin() + 1 need at least
  // one word.
  const std::string& orden = args.front();
  std::vector<std::string> resto(args.begin() + 1, args.end());
  // Only help in first place is caught here; after a command's name it stays in `resto` for that
  // command to read.
  if (orden == "--help" || orden == "-h") {
    out << kUsoTramola;
    return terminarComando(out, err, "tramola", 0);
  }
  if (orden == "defaults") {
    return terminarComando(out, err, "tramola defaults", ejecutarComandoDefaults(resto, out, err));
  }
  if (orden == "escritorio") {
    // Tests whether there is a status, not its value: a 0 from the help must end the command too.
    if (auto estado = sinArgumentos("tramola escritorio", resto, out, err))
      return terminarComando(out, err, "tramola escritorio", *estado);
    // No demonstration as a fallback here: whoever names the desktop gets the reason and status 1.
    auto escritorio = buscarEscritorio();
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
    // A running copy is tried first. Without a path, or when nobody answers on it, control falls
    // through to starting a copy in this process.
    if (ruta && pedirAjustes(*ruta)) {
      out << "Tramola: se abrieron los ajustes de la copia que ya está corriendo\n";
      return terminarComando(out, err, "tramola ajustes", 0);
    }
    auto escritorio = buscarEscritorio();
    if (!escritorio.plataforma) {
      err << "tramola ajustes: no hay una copia corriendo y no se puede arrancar una: "
          << escritorio.motivo << "\n";
      return 1;
    }
    // The extra `true` is what sets this start apart from the other two: the new copy is to open
    // its settings.
    return terminarComando(out, err, "tramola ajustes",
                           correrAplicacion(*escritorio.plataforma, true));
  }
  if (orden == "grabacion") {
    return terminarComando(out, err, "tramola grabacion",
                           ejecutarComandoGrabacion(resto, out, err));
  }
  if (orden == "demo") {
    // The reason is fixed because decidirArranque is not consulted when the demonstration is asked
    // for by name.
    return terminarComando(
        out, err, "tramola demo",
        ejecutarDemo(resto, out, err, rutaDemo, "no hay escritorio donde correr", kUsoTramola));
  }
  // Everything goes to `err`, so a pipe reading the standard output gets no usage text mixed in; 2
  // is the status for wrong usage.
  err << "tramola: orden desconocida \"" << orden << "\"\n\n" << kUsoTramola;
  return 2;
}

}  // namespace tramola
