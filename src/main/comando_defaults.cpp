#include "main/comando_defaults.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/notificaciones_posix.h"
#include "json/escritura_json.h"
#include "json/valor_json.h"
#include "platform/registro_sistema.h"

namespace tramola {
namespace {

// The store's log lines, on the command's error stream.
class RegistroFlujo final : public RegistroSistema {
 public:
  explicit RegistroFlujo(std::ostream& o) : o_(o) {}
  void escribir(std::string_view linea) override { o_ << linea << '\n' << std::flush; }

 private:
  std::ostream& o_;
};

bool esAyuda(const std::string& s) {
  return s == "-h" || s == "--help";
}

void usoGeneral(std::ostream& o) {
  o << "Uso: tramola defaults ORDEN [ARGUMENTOS]\n"
       "\n"
       "Lee y cambia los ajustes guardados de Tramola, en\n"
       "  "
    << posix::rutaArchivoAjustes()
    << "\n"
       "Una copia de Tramola en marcha ve los cambios al momento.\n"
       "\n"
       "Órdenes:\n"
       "  read CLAVE          muestra el valor guardado de CLAVE como JSON\n"
       "  write CLAVE VALOR   guarda VALOR en CLAVE (un literal JSON, o si no, texto)\n"
       "  delete CLAVE        borra CLAVE\n"
       "\n"
       "Opciones:\n"
       "  -h, --help          muestra esta ayuda (también tras cada orden)\n"
       "\n"
       "Ejemplos:\n"
       "  tramola defaults write TRSinMotor true\n"
       "  tramola defaults read zonaBrillo\n"
       "  tramola defaults delete TRSinMotor\n";
}

void usoRead(std::ostream& o) {
  o << "Uso: tramola defaults read CLAVE\n"
       "\n"
       "Muestra el valor guardado de CLAVE como JSON compacto. Sale con 1 si la clave no está\n"
       "guardada; los valores por omisión de la aplicación no cuentan como guardados.\n";
}

void usoWrite(std::ostream& o) {
  o << "Uso: tramola defaults write CLAVE VALOR\n"
       "\n"
       "Guarda VALOR en CLAVE. VALOR se toma como literal JSON cuando lo es (true, 15, 0.3,\n"
       "[], {\"5\":\"org.example.App\"}, \"texto\") y, si no, como texto tal cual.\n"
       "\n"
       "Ejemplos:\n"
       "  tramola defaults write TRSinMotor true\n"
       "  tramola defaults write carpetaUltimaDescarga ~/Escritorio\n"
       "  tramola defaults write teclasF '{\"5\":\"org.example.App\"}'\n";
}

void usoDelete(std::ostream& o) {
  o << "Uso: tramola defaults delete CLAVE\n"
       "\n"
       "Borra CLAVE de los ajustes guardados; la aplicación vuelve a su valor por omisión.\n"
       "Borrar una clave que no está guardada no es un error.\n";
}

int malUso(std::ostream& err, const std::string& mensaje, void (*uso)(std::ostream&)) {
  err << "tramola defaults: " << mensaje << "\n\n";
  uso(err);
  return 2;
}

}  // namespace

int ejecutarComandoDefaults(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
  if (args.empty()) return malUso(err, "falta la orden (read, write o delete).", usoGeneral);
  const std::string& orden = args[0];
  if (esAyuda(orden)) {
    if (args.size() != 1) return malUso(err, "la ayuda no lleva argumentos.", usoGeneral);
    usoGeneral(out);
    return 0;
  }

  void (*uso)(std::ostream&) = nullptr;
  std::size_t argumentos = 0;
  std::string forma;
  if (orden == "read") {
    uso = usoRead;
    argumentos = 1;
    forma = "CLAVE";
  } else if (orden == "write") {
    uso = usoWrite;
    argumentos = 2;
    forma = "CLAVE VALOR";
  } else if (orden == "delete") {
    uso = usoDelete;
    argumentos = 1;
    forma = "CLAVE";
  } else if (!orden.empty() && orden.front() == '-') {
    return malUso(err, "opción desconocida \"" + orden + "\".", usoGeneral);
  } else {
    return malUso(err, "orden desconocida \"" + orden + "\".", usoGeneral);
  }

  if (args.size() == 2 && esAyuda(args[1])) {
    uso(out);
    return 0;
  }
  if (args.size() != argumentos + 1) {
    return malUso(err,
                  "\"" + orden + "\" espera " + forma + " y recibió " +
                      std::to_string(args.size() - 1) + " argumento" +
                      (args.size() == 2 ? "" : "s") + ".",
                  uso);
  }
  const std::string& clave = args[1];
  if (clave.empty()) return malUso(err, "la clave no puede estar vacía.", uso);
  if (!esUtf8Valido(clave)) {
    return malUso(err, "la clave \"" + utf8Visible(clave) + "\" no es texto UTF-8 válido.", uso);
  }
  std::optional<Valor> nuevo;
  if (orden == "write") {
    if (!esUtf8Valido(args[2])) return malUso(err, "el valor no es texto UTF-8 válido.", uso);
    auto literal = valorDesdeTextoLiteral(args[2], posix::kProfundidadMaximaValorAjuste);
    if (!literal.valor) {
      return malUso(err,
                    "el valor anida más de " + std::to_string(kProfundidadMaximaJson) +
                        " niveles, más de lo que admite el archivo de ajustes.",
                    uso);
    }
    nuevo = std::move(literal.valor);
  }

  posix::NotificacionesPosix notificaciones;
  RegistroFlujo registro(err);
  // No registered defaults here: only what the file holds counts as saved.
  posix::AlmacenArchivo almacen(notificaciones, registro);

  if (orden == "read") {
    auto valor = almacen.objeto(clave);
    if (!valor) {
      err << "La clave \"" << clave << "\" no está guardada.\n";
      return 1;
    }
    out << valorAJson(*valor).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    return 0;
  }
  if (nuevo) {
    almacen.escribir(clave, *nuevo);
  } else {
    almacen.borrar(clave);
  }
  return almacen.ultimoGuardadoCorrecto() ? 0 : 1;
}

}  // namespace tramola
