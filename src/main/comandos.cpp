#include "main/comandos.h"

#include <optional>
#include <sstream>

#include "escenario/escenario.h"
#include "main/aplicacion_linux.h"
#include "main/comando_defaults.h"
#include "main/comando_grabacion.h"
#include "main/pedido_ajustes.h"
#include "main/salida_comando.h"
#include "main/sesion.h"

namespace tramola {
namespace {

constexpr const char* kUsoTramola =
    "Uso: tramola [escritorio]\n"
    "     tramola ajustes\n"
    "     tramola demo [--json] [--solo TIPOS] [ESCENARIO.json]\n"
    "     tramola grabacion [--legible] ARCHIVO\n"
    "     tramola defaults read|write|delete CLAVE [VALOR]\n"
    "\n"
    "Sin argumentos, en un escritorio, Tramola es la aplicación: el ícono en la bandeja y sus\n"
    "ventanas; lee los touchpads (evdev) y hace de verdad el click medio, las teclas multimedia\n"
    "y de brillo y la vista de ventanas, hasta que se elige Salir o Ctrl-C. Si todavía no puede\n"
    "leer los touchpads, lo dice su ventana del permiso, con la orden que lo arregla:\n"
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
    "  demo        reproduce un escenario (por omisión, la demostración) en forma legible;\n"
    "              con --json, una línea JSON por efecto; con --solo, solo las líneas de esos\n"
    "              tipos, separados por comas (por ejemplo accion,publicado)\n"
    "  grabacion   reproduce una grabación de touchpad y explica cada gesto\n"
    "              (tramola grabacion --help)\n"
    "  defaults    lee o cambia a mano un ajuste guardado (tramola defaults --help)\n"
    "  --help      esta ayuda\n";

constexpr const char* kUsoSim =
    "Uso: tramola-sim [--legible] [--solo TIPOS] ESCENARIO.json\n"
    "\n"
    "Arma el escritorio simulado que describe ESCENARIO.json, arranca Tramola en él, reproduce\n"
    "los pasos en tiempo virtual e imprime la transcripción: un objeto JSON por línea, en el\n"
    "orden en que ocurrieron los efectos. El formato está en docs/scenarios.md.\n"
    "\n"
    "  --legible      columnas alineadas en lugar de JSON\n"
    "  --solo TIPOS   solo las líneas de esos tipos, separados por comas (por ejemplo\n"
    "                 accion,publicado)\n"
    "  --help         esta ayuda\n"
    "\n"
    "Estado de salida: 0 el escenario corrió hasta el final; 1 no se pudo leer el archivo o\n"
    "escribir la transcripción; 2 el escenario está mal formado o pide algo que todavía no se\n"
    "simula.\n";

std::vector<std::string> separarPorComas(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string parte; std::getline(in, parte, ',');) r.push_back(parte);
  return r;
}

// What a command line asks of the scenario runner.
struct Pedido {
  escenario::Opciones opciones;
  std::optional<std::string> ruta;
};

// The arguments that `tramola demo` and `tramola-sim` share; the option `cambioFormato` moves
// to `otroFormato`, away from the command's usual one. Returns the exit status when there is
// nothing to run (help shown, wrong usage explained).
std::optional<int> leerArgumentos(const std::vector<std::string>& args, const char* cambioFormato,
                                  escenario::Formato otroFormato, const char* uso, Pedido& p,
                                  std::ostream& out, std::ostream& err) {
  auto malUso = [&](const std::string& mensaje) {
    err << p.opciones.programa << ": " << mensaje << "\n\n" << uso;
    return 2;
  };
  bool opcionesTerminadas = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool opcion = !opcionesTerminadas && a.size() > 1 && a[0] == '-';
    if (opcion && a == "--") {
      opcionesTerminadas = true;
    } else if (opcion && (a == "--help" || a == "-h")) {
      out << uso;
      return 0;
    } else if (opcion && a == cambioFormato) {
      p.opciones.formato = otroFormato;
    } else if (opcion && (a == "--solo" || a.starts_with("--solo="))) {
      std::string tipos;
      if (a != "--solo") {
        tipos = a.substr(7);
      } else if (i + 1 < args.size()) {
        tipos = args[++i];
      } else {
        return malUso("falta la lista de tipos tras --solo");
      }
      p.opciones.solo = separarPorComas(tipos);
      if (p.opciones.solo.empty()) return malUso("--solo necesita al menos un tipo de línea");
      for (const auto& que : p.opciones.solo) {
        if (!escenario::esTipoDeLinea(que)) return malUso("no hay líneas de tipo \"" + que + "\"");
      }
    } else if (opcion) {
      return malUso("opción desconocida " + a);
    } else if (!p.ruta) {
      p.ruta = a;
    } else {
      return malUso("un solo escenario por vez");
    }
  }
  return std::nullopt;
}

int demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const std::string& rutaDemo,
         const std::string& porque = "no hay escritorio donde correr") {
  Pedido p;
  p.opciones.formato = escenario::Formato::legible;
  p.opciones.programa = "tramola demo";
  if (auto estado =
          leerArgumentos(args, "--json", escenario::Formato::json, kUsoTramola, p, out, err))
    return *estado;
  std::string ruta = p.ruta.value_or(rutaDemo);
  err << "Tramola: " << porque << "; se reproduce " << ruta << " en el escritorio simulado\n";
  return escenario::ejecutarArchivo(ruta, out, err, p.opciones);
}

}  // namespace

int ejecutarTramola(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::string& rutaDemo) {
  if (args.empty()) {
    auto arranque = decidirArranque();
    if (arranque.modo == Arranque::Modo::demo) {
      return terminarComando(out, err, "tramola demo",
                             demo({}, out, err, rutaDemo, arranque.motivo));
    }
    auto escritorio = buscarEscritorio(arranque.sesion);
    if (!escritorio.plataforma) {
      err << "tramola: " << escritorio.motivo << "\n";
      return terminarComando(out, err, "tramola", 1);
    }
    return terminarComando(out, err, "tramola", correrAplicacion(*escritorio.plataforma));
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
    if (resto.size() == 1 && (resto[0] == "--help" || resto[0] == "-h")) {
      out << kUsoTramola;
      return terminarComando(out, err, "tramola escritorio", 0);
    }
    if (!resto.empty()) {
      err << "tramola escritorio: no lleva argumentos\n\n" << kUsoTramola;
      return 2;
    }
    auto escritorio = buscarEscritorio();
    if (!escritorio.plataforma) {
      err << "tramola escritorio: " << escritorio.motivo << "\n";
      return 1;
    }
    return terminarComando(out, err, "tramola escritorio",
                           correrAplicacion(*escritorio.plataforma));
  }
  if (orden == "ajustes") {
    if (resto.size() == 1 && (resto[0] == "--help" || resto[0] == "-h")) {
      out << kUsoTramola;
      return terminarComando(out, err, "tramola ajustes", 0);
    }
    if (!resto.empty()) {
      err << "tramola ajustes: no lleva argumentos\n\n" << kUsoTramola;
      return 2;
    }
    std::string motivo;
    auto ruta = rutaPedidoAjustes(motivo);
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
    return terminarComando(out, err, "tramola ajustes",
                           correrAplicacion(*escritorio.plataforma, true));
  }
  if (orden == "grabacion") {
    return terminarComando(out, err, "tramola grabacion",
                           ejecutarComandoGrabacion(resto, out, err));
  }
  if (orden == "demo")
    return terminarComando(out, err, "tramola demo", demo(resto, out, err, rutaDemo));
  err << "tramola: orden desconocida \"" << orden << "\"\n\n" << kUsoTramola;
  return 2;
}

int ejecutarTramolaSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Pedido p;
  auto estado =
      leerArgumentos(args, "--legible", escenario::Formato::legible, kUsoSim, p, out, err);
  if (!estado && !p.ruta) {
    err << "tramola-sim: falta el escenario\n\n" << kUsoSim;
    estado = 2;
  }
  if (!estado) estado = escenario::ejecutarArchivo(*p.ruta, out, err, p.opciones);
  return terminarComando(out, err, "tramola-sim", *estado);
}

}  // namespace tramola
