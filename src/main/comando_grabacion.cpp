#include "main/comando_grabacion.h"

#include <fstream>

#include "ajustes/esquema_ajustes.h"
#include "backends/posix/almacen_archivo.h"
#include "backends/posix/archivos_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"
#include "json/valor_json.h"
#include "platform/almacen_memoria.h"

namespace tramola {
namespace {

constexpr const char* kUso =
    "Uso: tramola grabacion [--legible] [--todos] [--omision] [--ajuste CLAVE=VALOR]... ARCHIVO\n"
    "\n"
    "Reproduce una grabación de touchpad (el texto de evemu-record o el YAML de libinput record)\n"
    "con el reconocedor de gestos de Tramola, en el tiempo de la grabación, e imprime por cada\n"
    "toque qué se disparó o, si no se disparó nada, la regla que lo impidió (demasiado lento para\n"
    "un toque, se corrió más de lo que admite, cambió la cantidad de dedos, fuera de la zona de\n"
    "brillo, el ajuste está apagado, …): una línea JSON por toque, o columnas con --legible.\n"
    "Usa los ajustes guardados, como Tramola al correr.\n"
    "\n"
    "  --legible           columnas en lugar de JSON\n"
    "  --todos             también los toques de uno o dos dedos, que nunca son gestos\n"
    "  --omision           los ajustes por omisión, sin leer los guardados\n"
    "  --ajuste CLAVE=VALOR  cambia un ajuste solo para esta reproducción (por ejemplo\n"
    "                      gestoBrillo=false o zonaBrillo=0.3); se puede repetir\n"
    "  --help              esta ayuda\n"
    "\n"
    "Para grabar un touchpad: sudo evemu-record /dev/input/eventN > toque.evemu, o\n"
    "sudo libinput record /dev/input/eventN > toque.yml\n"
    "\n"
    "Estado de salida: 0 reproducida; 1 no se pudo leer el archivo; 2 mal uso o una grabación\n"
    "mal formada.\n";

// Lines of the saved store's own complaints (an unreadable file), prefixed like any log line.
class RegistroFlujo final : public RegistroSistema {
 public:
  explicit RegistroFlujo(std::ostream& err) : err_(err) {}
  void escribir(std::string_view linea) override { err_ << linea << "\n"; }

 private:
  std::ostream& err_;
};

int malUso(std::ostream& err, const std::string& mensaje) {
  err << "tramola grabacion: " << mensaje << "\n\n" << kUso;
  return 2;
}

}  // namespace

int ejecutarComandoGrabacion(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
  bool legible = false;
  bool todos = false;
  bool omision = false;
  std::vector<std::pair<std::string, Valor>> cambios;
  std::optional<std::string> ruta;
  bool opcionesTerminadas = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool opcion = !opcionesTerminadas && a.size() > 1 && a[0] == '-';
    if (opcion && a == "--") {
      opcionesTerminadas = true;
    } else if (opcion && (a == "--help" || a == "-h")) {
      out << kUso;
      return 0;
    } else if (opcion && a == "--legible") {
      legible = true;
    } else if (opcion && a == "--todos") {
      todos = true;
    } else if (opcion && a == "--omision") {
      omision = true;
    } else if (opcion && a == "--ajuste") {
      if (i + 1 == args.size()) return malUso(err, "falta CLAVE=VALOR tras --ajuste");
      const std::string& par = args[++i];
      auto igual = par.find('=');
      if (igual == std::string::npos)
        return malUso(err, std::string("\"").append(par).append("\" no es CLAVE=VALOR"));
      std::string clave = par.substr(0, igual);
      const DefinicionAjuste* d = buscarAjuste(clave);
      if (!d) return malUso(err, "no hay un ajuste \"" + clave + "\"");
      auto v = valorDesdeTextoLiteral(std::string_view(par).substr(igual + 1));
      if (!v.valor || !admiteValor(*d, *v.valor)) {
        return malUso(err, std::string("\"")
                               .append(clave)
                               .append("\" toma ")
                               .append(describirValoresAdmitidos(*d)));
      }
      cambios.emplace_back(std::move(clave), std::move(*v.valor));
    } else if (opcion) {
      return malUso(err, "opción desconocida " + a);
    } else if (!ruta) {
      ruta = a;
    } else {
      return malUso(err, "una sola grabación por vez");
    }
  }
  if (!ruta) return malUso(err, "falta la grabación");

  std::ifstream archivo(*ruta, std::ios::binary);
  if (!archivo) {
    err << "tramola grabacion: no se pudo abrir " << *ruta << "\n";
    return 1;
  }
  // Read in pieces and never past the limit: the file may be a pipe, or endless.
  std::string texto;
  char pedazo[1 << 16];
  while (texto.size() <= grabacion::kTamanoMaximoGrabacion &&
         archivo.read(pedazo, sizeof pedazo).gcount() > 0) {
    texto.append(pedazo, static_cast<std::size_t>(archivo.gcount()));
  }
  if (archivo.bad()) {
    err << "tramola grabacion: no se pudo leer " << *ruta << "\n";
    return 1;
  }
  if (texto.size() > grabacion::kTamanoMaximoGrabacion) {
    err << "tramola grabacion: " << *ruta << " pasa de "
        << grabacion::kTamanoMaximoGrabacion / (1024 * 1024) << " MB\n";
    return 2;
  }
  std::string error;
  auto g = grabacion::leerGrabacion(texto, error);
  if (!g) {
    err << "tramola grabacion: " << *ruta << ": " << error << "\n";
    return 2;
  }
  texto.clear();
  texto.shrink_to_fit();

  // The settings of this replay, kept in memory: a replay never writes the settings file.
  AlmacenMemoria almacen;
  registrarValoresPorOmision(almacen);
  if (!omision) {
    posix::NotificacionesPosix notificaciones;
    RegistroFlujo registro(err);
    posix::AlmacenArchivo guardados(notificaciones, registro);
    almacen.capas.usuario = guardados.guardados();
  }
  for (auto& [clave, valor] : cambios) almacen.escribir(clave, valor);
  posix::ArchivosPosix archivos;
  AjustesMotor ajustes;
  recargarAjustesMotor(ajustes, almacen, archivos);

  grabacion::Reproduccion r(g->touchpad, ajustes, [&](const grabacion::Decision& d) {
    if (!todos && d.dedos < 3) return;
    out << (legible ? grabacion::decisionLegible(d) : grabacion::decisionJson(d)) << "\n";
  });
  for (const auto& e : g->eventos) r.evento(e);
  r.terminar();
  return 0;
}

}  // namespace tramola
