/*
 * Runs the command that reads, writes and deletes stored settings from a terminal, working
 * directly on the settings store. Control goes through fixed stages: pick the order, collect its
 * words, check their count and encoding, parse the value, validate against the settings schema,
 * and only then open the store. Any stage that fails returns its exit status at once, so a
 * rejected request never reaches the store. The help texts and the unknown-key error draw their
 * key list from the same schema that validation uses.
 */
#include "main/comando_defaults.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "ajustes/esquema_ajustes.h"
#include "backends/posix/almacen_archivo.h"
#include "backends/posix/notificaciones_posix.h"
#include "json/escritura_json.h"
#include "json/valor_json.h"
#include "main/lector_opciones.h"
#include "platform/registro_sistema.h"

namespace tramola {
namespace {

// The store's log lines, on the command's error stream.
class RegistroFlujo final : public RegistroSistema {
 public:
  // Keeps only a reference, so the stream must outlive this object.
  explicit RegistroFlujo(std::ostream& o) : o_(o) {}
  void escribir(std::string_view linea) override { o_ << linea << '\n' << std::flush; }

 private:
  std::ostream& o_;
};

bool esAyuda(const std::string& s) {
  return s == "-h" || s == "--help";
}

// Compact, on one line, with accents left as they are. The replace handler matters: with the
// default one, dump throws on a string that is not valid UTF-8.
std::string comoJson(const Valor& v) {
  return valorAJson(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `texto` padded with spaces to `ancho` characters (not bytes), and one space more.
std::string columna(std::string_view texto, std::size_t ancho) {
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx). "POR OMISIÓN" is 12 bytes but 11
  // characters, so in a column of 11 it gets no padding, just the separating space.
  auto caracteres = std::count_if(texto.begin(), texto.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  // The comparison comes before the subtraction because the sizes are unsigned: a text wider than
  // its column would otherwise wrap around to a huge count. Such a text is printed whole and
  // pushes the rest of its line to the right.
  return std::string(texto) +
         std::string(ancho > static_cast<std::size_t>(caracteres) ? ancho - caracteres : 0, ' ') +
         ' ';
}

// One line per key: its name, its registered default and what it takes.
void listarClaves(std::ostream& o) {
  // Goes to the output stream as part of the help and to the error stream after an unknown key.
  // Widths are fixed, so a key longer than 28 characters breaks the alignment but loses nothing.
  o << "  " << columna("CLAVE", 28) << columna("POR OMISIÓN", 11) << "ESPERA\n";
  for (const auto* d : esquemaAjustes()) {
    auto omision = d->porOmision();
    o << "  " << columna(d->clave, 28) << columna(omision ? comoJson(*omision) : "(ninguno)", 11)
      << describirValoresAdmitidos(*d) << '\n';
  }
}

// The file path and the key list are computed when the help is printed, so they follow the running
// environment and the schema. The exit codes described here are a contract with scripts; keep them
// in step with the returns below.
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
       "  delete CLAVE        borra CLAVE, sea o no una de las claves de abajo\n"
       "\n"
       "Opciones:\n"
       "  -h, --help          muestra esta ayuda (también tras cada orden)\n"
       "  --                  fin de las opciones, para una CLAVE que empieza con \"-\"\n"
       "\n"
       "Sale con 0 si hizo lo pedido; con 1 si la clave no está guardada o el cambio no se\n"
       "pudo guardar; con 2 si el uso es incorrecto, si read o write reciben una clave que\n"
       "Tramola no conoce o si write recibe un valor que la clave no espera.\n"
       "\n"
       "Claves que conoce Tramola (las que no tienen valor por omisión se leen como false o\n"
       "como ausentes mientras no se guarden):\n";
  listarClaves(o);
  o << "\n"
       "Ejemplos:\n"
       "  tramola defaults write gestoBrillo false\n"
       "  tramola defaults read zonaBrillo\n"
       "  tramola defaults delete gestoBrillo\n";
}

void usoRead(std::ostream& o) {
  o << "Uso: tramola defaults read CLAVE\n"
       "\n"
       "Muestra el valor guardado de CLAVE como JSON compacto. Sale con 1 si la clave no está\n"
       "guardada; los valores por omisión de la aplicación no cuentan como guardados. Sale\n"
       "con 2 si CLAVE no es una clave de Tramola (tramola defaults --help las lista).\n";
}

void usoWrite(std::ostream& o) {
  o << "Uso: tramola defaults write CLAVE VALOR\n"
       "\n"
       "Guarda VALOR en CLAVE. VALOR se toma como literal JSON cuando lo es (true, 15, 0.3,\n"
       "[], {\"5\":\"org.example.App\"}, \"texto\") y, si no, como texto tal cual. Para una\n"
       "CLAVE que empieza con \"-\", o un VALOR que es -h o --help, poner -- antes de CLAVE.\n"
       "\n"
       "CLAVE tiene que ser una clave de Tramola y VALOR del tipo que esa clave espera, dentro\n"
       "de sus límites (tramola defaults --help los lista); si no, no se guarda nada y sale\n"
       "con 2. Un texto que parece número o booleano va entre comillas: '\"2024\"'.\n"
       "\n"
       "Ejemplos:\n"
       "  tramola defaults write gestoBrillo false\n"
       "  tramola defaults write zonaBrillo 0.3\n"
       "  tramola defaults write carpetaUltimaDescarga ~/Escritorio\n"
       "  tramola defaults write teclasF '{\"5\":\"org.example.App\"}'\n";
}

void usoDelete(std::ostream& o) {
  o << "Uso: tramola defaults delete CLAVE\n"
       "\n"
       "Borra CLAVE de los ajustes guardados; la aplicación vuelve a su valor por omisión.\n"
       "Borrar una clave que no está guardada no es un error. CLAVE puede ser cualquiera,\n"
       "también una que Tramola no conoce, para quitar lo que sobre en el archivo.\n";
}

// The reader of the words that follow: the order's, or those of the command itself.
LectorOpciones lector(void (*uso)(std::ostream&)) {
  // LectorOpciones takes its help as a finished string, so the printer runs into a buffer first,
  // even when no help ends up being shown.
  std::ostringstream texto;
  uso(texto);
  return LectorOpciones("tramola defaults", texto.str());
}

// The known key that `clave` differs from only in capitals, if any.
const DefinicionAjuste* conOtrasMayusculas(std::string_view clave) {
  // Used for a hint only: "gestobrillo" leads to "gestoBrillo" in the error message, but the
  // command still fails. Folding goes byte by byte and is applied equally to both sides.
  auto minusculas = [](std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  };
  auto buscada = minusculas(clave);
  auto ajustes = esquemaAjustes();
  auto it = std::find_if(ajustes.begin(), ajustes.end(),
                         [&](const auto* d) { return minusculas(d->clave) == buscada; });
  return it == ajustes.end() ? nullptr : *it;
}

// Read and write take only the program's own keys, and write only a value that its key takes,
// so that a mistyped key or value is not saved where nothing reads it. Delete takes any key, so
// that a key nobody reads can still be removed. `escrito` is the value as typed, for write only.
// Returns the exit status, 0 to go on.
int validarContraEsquema(const std::string& orden, const std::string& clave, const Valor* valor,
                         const std::string& escrito, std::ostream& err) {
  if (orden == "delete") return 0;
  // The lookup comes before any look at the value, so a wrong key is reported as such even when
  // its value is wrong too.
  const auto* d = buscarAjuste(clave);
  if (!d) {
    err << "tramola defaults: \"" << clave << "\" no es una clave de Tramola.";
    if (const auto* parecida = conOtrasMayusculas(clave)) {
      err << " ¿Quisiste decir \"" << parecida->clave << "\"?";
    }
    err << "\n\nClaves que conoce Tramola:\n";
    listarClaves(err);
    return 2;
  }
  // A null value means a read, for which a known key is enough.
  if (!valor || admiteValor(*d, *valor)) return 0;
  err << "tramola defaults: \"" << clave << "\" espera " << describirValoresAdmitidos(*d)
      << "; recibió " << comoJson(*valor) << ".";
  // A bare 2024 was parsed as a JSON number, so a text key refuses it. The hint shows the form
  // that works: the inner double quotes make it a JSON string, and the single quotes keep the
  // shell from removing them.
  if (d->tipo == TipoAjuste::texto && (valor->es<bool>() || valor->esNumero())) {
    err << " Para guardarlo como texto, escribilo entre comillas: '\"" << escrito << "\"'.";
  }
  err << '\n';
  return 2;
}

}  // namespace

// The streams are parameters: results and requested help go to `out`, errors and the store's log
// lines to `err`, so a script can capture a value without messages mixed in.
int ejecutarComandoDefaults(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
  if (args.empty()) return lector(usoGeneral).malUso(err, "falta la orden (read, write o delete).");
  const std::string& orden = args[0];
  // Help in place of an order must stand alone; help after an order is left to that order's own
  // reader further down.
  if (esAyuda(orden)) {
    if (args.size() != 1) return lector(usoGeneral).malUso(err, "la ayuda no lleva argumentos.");
    usoGeneral(out);
    return 0;
  }

  // Each branch sets all three together: the help printer, the exact word count, and the wording
  // for the count error. A new order needs all of them, plus its own handling at the end.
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
    // The dash only decides the wording, option or order. An empty order falls through to the last
    // branch, and the emptiness test keeps front() from being called on it.
    return lector(usoGeneral).malUso(err, "opción desconocida \"" + orden + "\".");
  } else {
    return lector(usoGeneral).malUso(err, "orden desconocida \"" + orden + "\".");
  }

  // After the key, a word beginning with a dash is the value (-1), not an option.
  std::vector<std::string> palabras;
  auto lectorOrden = lector(uso);
  lectorOrden.palabras(
      [&](const std::string& p) {
        palabras.push_back(p);
        return std::string();
      },
      1);
  // A status here means the reader has already finished the command, so it is returned as it is;
  // no status means carry on with the collected words.
  if (auto estado =
          lectorOrden.leer(std::vector<std::string>(args.begin() + 1, args.end()), out, err))
    return *estado;
  // Both too few and too many are refused: "write gestoBrillo" collects 1 word against 2. Past
  // this point palabras[0] exists for each order, and palabras[1] for write.
  if (palabras.size() != argumentos) {
    return lectorOrden.malUso(err, "\"" + orden + "\" espera " + forma + " y recibió " +
                                       std::to_string(palabras.size()) + " argumento" +
                                       (palabras.size() == 1 ? "" : "s") + ".");
  }
  const std::string& clave = palabras[0];
  if (clave.empty()) return lectorOrden.malUso(err, "la clave no puede estar vacía.");
  // Applies to delete as well, although that order skips the schema. The raw key is not echoed;
  // utf8Visible makes the form shown in the message.
  if (!esUtf8Valido(clave)) {
    return lectorOrden.malUso(err,
                              "la clave \"" + utf8Visible(clave) + "\" no es texto UTF-8 válido.");
  }
  // Stays empty for read and delete; the steps below use that to tell a write apart.
  std::optional<Valor> nuevo;
  if (orden == "write") {
    const std::string& escrito = palabras[1];
    if (!esUtf8Valido(escrito))
      return lectorOrden.malUso(err, "el valor no es texto UTF-8 válido.");
    auto literal = valorDesdeTextoLiteral(escrito, posix::kProfundidadMaximaValorAjuste);
    if (!literal.valor) {
      return lectorOrden.malUso(err, "el valor anida más de " +
                                         std::to_string(kProfundidadMaximaJson) +
                                         " niveles, más de lo que admite el archivo de ajustes.");
    }
    nuevo = std::move(literal.valor);
  }
  // Must stay ahead of the store's construction, so that an unknown key or an unfit value ends the
  // command with the settings untouched.
  if (int estado = validarContraEsquema(orden, clave, nuevo ? &*nuevo : nullptr,
                                        orden == "write" ? palabras[1] : std::string(), err);
      estado != 0) {
    return estado;
  }

  // Declared before the store that receives them, and so destroyed after it.
  posix::NotificacionesPosix notificaciones;
  RegistroFlujo registro(err);
  // No registered defaults here: only what the file holds counts as saved.
  posix::AlmacenArchivo almacen(notificaciones, registro);

  if (orden == "read") {
    // With no defaults registered, a key the application would read through its default still
    // counts as absent here: the message goes to `err`, `out` stays empty and the status is 1.
    auto valor = almacen.objeto(clave);
    if (!valor) {
      err << "La clave \"" << clave << "\" no está guardada.\n";
      return 1;
    }
    out << valorAJson(*valor).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    return 0;
  }
  // Read has already returned, so an empty value here can only mean delete.
  if (nuevo) {
    almacen.escribir(clave, *nuevo);
  } else {
    almacen.borrar(clave);
  }
  // The outcome of the save is asked for explicitly, which is how a change that could not be saved
  // becomes status 1.
  return almacen.ultimoGuardadoCorrecto() ? 0 : 1;
}

}  // namespace tramola
