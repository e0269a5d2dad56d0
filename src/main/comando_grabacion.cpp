#include "main/comando_grabacion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "ajustes/esquema_ajustes.h"
#include "backends/posix/almacen_archivo.h"
#include "backends/posix/archivos_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"
#include "json/valor_json.h"
#include "main/lector_opciones.h"
#include "platform/almacen_memoria.h"
#include "platform/motivo_sistema.h"

namespace tramola {
namespace {

constexpr const char* kUso =
    "Uso: tramola grabacion [--legible] [--todos] [--absoluto] [--omision] [--ajuste "
    "CLAVE=VALOR]...\n"
    "                       ARCHIVO\n"
    "\n"
    "Reproduce una grabación de touchpad (el texto de evemu-record o el YAML de libinput record)\n"
    "con el reconocedor de gestos de Tramola, en el tiempo de la grabación, e imprime por cada\n"
    "toque qué se disparó o, si no se disparó nada, la regla que lo impidió (demasiado lento para\n"
    "un toque, se corrió más de lo que admite, cambió la cantidad de dedos, fuera de la zona de\n"
    "brillo, el ajuste está apagado, …): una línea JSON por toque, o columnas con --legible, y al\n"
    "final un resumen (los toques, los que dispararon un gesto y cuántos frenó cada regla). Los\n"
    "tiempos cuentan desde el primer evento de la grabación.\n"
    "Usa los ajustes guardados, como Tramola al correr.\n"
    "\n"
    "  --legible           columnas con encabezado en lugar de JSON\n"
    "  --todos             también los toques de uno o dos dedos, que nunca son gestos\n"
    "  --absoluto          además, los tiempos tal como están en la grabación\n"
    "                      (inicioAbsoluto y finAbsoluto)\n"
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

// What a file that is no recording is told.
constexpr const char* kFormatos =
    "no se reconoce como grabación de touchpad: se leen el texto de evemu-record y el YAML de "
    "libinput record";

// Lines of the saved store's own complaints (an unreadable file), prefixed like any log line.
class RegistroFlujo final : public RegistroSistema {
 public:
  explicit RegistroFlujo(std::ostream& err) : err_(err) {}
  void escribir(std::string_view linea) override { err_ << linea << "\n"; }

 private:
  std::ostream& err_;
};

// The recording file, handed out in pieces and never past the size limit: it may be a pipe, or
// endless.
class ArchivoGrabacion {
 public:
  explicit ArchivoGrabacion(const std::string& ruta)
      : fd_(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {}
  ~ArchivoGrabacion() {
    if (fd_ >= 0) ::close(fd_);
  }
  ArchivoGrabacion(const ArchivoGrabacion&) = delete;
  ArchivoGrabacion& operator=(const ArchivoGrabacion&) = delete;
  bool abierto() const { return fd_ >= 0; }
  std::size_t leer(char* destino, std::size_t n) {
    if (excedido() || error_ != 0) return 0;
    ssize_t leidos;
    while ((leidos = ::read(fd_, destino, n)) < 0 && errno == EINTR) {
    }
    if (leidos < 0) {
      error_ = errno;
      return 0;
    }
    leidos_ += static_cast<std::size_t>(leidos);
    return static_cast<std::size_t>(leidos);
  }
  // Why the file could not be opened or read; 0 when it could.
  int error() const { return error_; }
  bool excedido() const { return leidos_ > grabacion::kTamanoMaximoGrabacion; }

 private:
  int fd_;
  int error_;
  std::size_t leidos_ = 0;
};

// Replays a recording's events as they are read, from when its device is known: the settings
// are read then, so a recording refused before that leaves them alone, as one read whole did.
class ReproduccionEnCurso final : public grabacion::DestinoGrabacion {
 public:
  ReproduccionEnCurso(std::function<void(AjustesMotor&)> cargarAjustes,
                      std::function<void(const grabacion::Decision&)> alDecidir)
      : cargarAjustes_(std::move(cargarAjustes)), alDecidir_(std::move(alDecidir)) {}
  void dispositivo(grabacion::FormatoGrabacion, const evdev::DescripcionTouchpad& t) override {
    cargarAjustes_(ajustes_);
    conDispositivo_ = true;
    reproduccion_.emplace(t, ajustes_, alDecidir_);
  }
  void evento(const input_event& e) override { reproduccion_->evento(e); }
  void terminar() {
    if (reproduccion_) reproduccion_->terminar();
  }
  // Whether the reading got as far as a touchpad.
  bool conDispositivo() const { return conDispositivo_; }

 private:
  std::function<void(AjustesMotor&)> cargarAjustes_;
  std::function<void(const grabacion::Decision&)> alDecidir_;
  AjustesMotor ajustes_;
  std::optional<grabacion::Reproduccion> reproduccion_;
  bool conDispositivo_ = false;
};

}  // namespace

int ejecutarComandoGrabacion(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
  grabacion::OpcionesInforme opciones;
  bool omision = false;
  std::vector<std::pair<std::string, Valor>> cambios;
  std::optional<std::string> ruta;
  LectorOpciones lector("tramola grabacion", kUso);
  lector.bandera("--legible", [&] { opciones.legible = true; })
      .bandera("--todos", [&] { opciones.todos = true; })
      .bandera("--absoluto", [&] { opciones.absoluto = true; })
      .bandera("--omision", [&] { omision = true; })
      .conValor("--ajuste",
                [&](const std::string& par) -> std::string {
                  auto igual = par.find('=');
                  if (igual == std::string::npos) return "\"" + par + "\" no es CLAVE=VALOR";
                  std::string clave = par.substr(0, igual);
                  const DefinicionAjuste* d = buscarAjuste(clave);
                  if (!d) return "no hay un ajuste \"" + clave + "\"";
                  auto v = valorDesdeTextoLiteral(std::string_view(par).substr(igual + 1));
                  if (!v.valor || !admiteValor(*d, *v.valor))
                    return "\"" + clave + "\" toma " + describirValoresAdmitidos(*d);
                  cambios.emplace_back(std::move(clave), std::move(*v.valor));
                  return {};
                })
      .palabras([&](const std::string& a) -> std::string {
        if (ruta) return "una sola grabación por vez";
        ruta = a;
        return {};
      });
  if (auto estado = lector.leer(args, out, err)) return *estado;
  if (!ruta) return lector.malUso(err, "falta la grabación");

  ArchivoGrabacion archivo(*ruta);
  if (!archivo.abierto()) {
    err << "tramola grabacion: no se pudo abrir " << *ruta << ": "
        << motivoDelSistema(archivo.error()) << "\n";
    return 1;
  }

  // The settings of this replay, kept in memory: a replay never writes the settings file.
  auto cargarAjustes = [&](AjustesMotor& ajustes) {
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
    recargarAjustesMotor(ajustes, almacen, archivos);
  };
  // The events go to the replay as they are read; the lines it prints wait until the whole
  // recording was read well, so a recording refused near its end prints only why.
  grabacion::Informe informe(opciones);
  ReproduccionEnCurso reproduccion(cargarAjustes,
                                   [&](const grabacion::Decision& d) { informe.decision(d); });
  std::string error;
  const bool leida = grabacion::leerGrabacion(
      [&](char* destino, std::size_t n) { return archivo.leer(destino, n); }, reproduccion, error);
  // A refused line ends the reading there, whatever follows: a file that holds one may be
  // endless.
  if (archivo.error() != 0) {
    err << "tramola grabacion: no se pudo leer " << *ruta << ": "
        << motivoDelSistema(archivo.error()) << "\n";
    return 1;
  }
  if (archivo.excedido()) {
    err << "tramola grabacion: " << *ruta << " pasa de "
        << grabacion::kTamanoMaximoGrabacion / (1024 * 1024) << " MB\n";
    return 2;
  }
  if (!leida) {
    err << "tramola grabacion: " << *ruta << ": " << error << "\n";
    // Refused before it told a touchpad: perhaps no recording at all.
    if (!reproduccion.conDispositivo()) err << "tramola grabacion: " << kFormatos << "\n";
    return 2;
  }
  reproduccion.terminar();
  out << informe.texto();
  return 0;
}

}  // namespace tramola
