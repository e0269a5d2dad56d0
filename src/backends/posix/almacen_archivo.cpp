#include "backends/posix/almacen_archivo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "backends/posix/archivo_atomico.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/rutas_xdg.h"
#include "json/documento_json.h"
#include "json/escritura_json.h"

namespace tramola::posix {

// One look at the file on disk.
struct LecturaAjustes {
  enum class Estado { ausente, valida, ilegible, error };
  Estado estado = Estado::ausente;
  Diccionario valores;
  std::string motivo;       // ilegible or error: why, to be shown in a log line
  bool apartado = false;    // ilegible: the file was moved aside
  std::size_t huella = 0;   // of the bytes read
  bool sinCambios = false;  // valida: the bytes were the known ones; `valores` was not filled
};

namespace {

using Lectura = LecturaAjustes;
using EstadoLectura = Lectura::Estado;

std::string textoError(int e) {
  return std::strerror(e);
}

std::string textoTamano() {
  return "más de " + std::to_string(kTamanoMaximoAjustes / (1024 * 1024)) + " MiB";
}

Lectura interpretar(std::string_view texto) {
  Lectura l;
  l.estado = EstadoLectura::ilegible;
  if (texto.size() > kTamanoMaximoAjustes) {
    l.motivo = "ocupa " + textoTamano();
    return l;
  }
  auto d = objetoDesdeDocumento(texto);
  if (d.error != DocumentoValor::Error::ninguno) {
    l.motivo = d.motivo();
    return l;
  }
  if (!d.objeto) {
    l.motivo = "no es un objeto JSON";
    return l;
  }
  l.estado = EstadoLectura::valida;
  l.valores = std::move(*d.objeto);
  return l;
}

// Sorted keys, two-space indent, final newline; compact when the indented text would pass the
// bound, so that whatever form a file that was read had, it can be written back. None when even
// the compact text does not fit.
TextoJson componer(const Diccionario& valores) {
  auto t = textoJson(valores, FormaJson::sangrada, kTamanoMaximoAjustes - 1);
  if (!t.texto) t = textoJson(valores, FormaJson::compacta, kTamanoMaximoAjustes - 1);
  if (t.texto) *t.texto += '\n';
  return t;
}

// Why the store refuses a change outright, or nothing. JSON carries UTF-8 only: a key or text
// that is not would come back changed, or two keys would become one.
std::optional<std::string> motivoRechazo(std::string_view clave,
                                         const std::optional<Valor>& valor) {
  if (!esUtf8Valido(clave)) return "la clave no es texto UTF-8 válido";
  if (valor && !textosUtf8Validos(*valor)) return "el valor tiene texto que no es UTF-8 válido";
  return std::nullopt;
}

void aplicar(Diccionario& d, std::string_view clave, const std::optional<Valor>& valor) {
  if (valor) {
    d.insert_or_assign(std::string(clave), *valor);
  } else if (auto it = d.find(clave); it != d.end()) {
    d.erase(it);
  }
}

std::size_t huellaDe(std::string_view texto) {
  return std::hash<std::string_view>{}(texto);
}

// What of `valores` a save could write: a value too deep for the file is kept in memory only.
Diccionario escribible(const Diccionario& valores) {
  Diccionario r;
  for (const auto& [k, v] : valores) {
    if (!anidaMasDe(v, kProfundidadMaximaValorAjuste)) r.emplace_hint(r.end(), k, v);
  }
  return r;
}

// Exclusive flock on the lock file beside the settings, held for one read-change-write. A link in
// its place is refused, not followed: opening it would create or lock whatever it leads to.
class Cerrojo {
 public:
  explicit Cerrojo(const std::string& ruta) {
    CarpetaAbierta carpeta(carpetaDe(ruta));
    if (carpeta.error()) {
      motivo_ = "no se pudo abrir la carpeta " + carpetaDe(ruta) + " (" +
                textoError(carpeta.error()) + ")";
      return;
    }
    fd_ = ::openat(carpeta.fd(), nombreDe(ruta).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   0600);
    if (fd_ < 0) {
      motivo_ = errno == ELOOP ? "el archivo de cerrojo " + ruta +
                                     " es un enlace simbólico (borralo y volvé a intentar)"
                               : "no se pudo abrir el archivo de cerrojo " + ruta + " (" +
                                     textoError(errno) + ")";
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      motivo_ = "no se pudo tomar el cerrojo " + ruta + " (" + textoError(errno) + ")";
      return;
    }
  }
  ~Cerrojo() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;
  // Empty once the lock is held; otherwise why it is not, to be shown in a log line.
  const std::string& motivo() const { return motivo_; }

 private:
  int fd_ = -1;
  std::string motivo_;
};

std::string selloUtc() {
  time_t t = ::time(nullptr);
  tm partes{};
  gmtime_r(&t, &partes);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &partes);
  return buf;
}

// Where a file was set aside, or why it was not.
struct Apartado {
  std::string ruta;
  std::string porQueNo;
};

// Moves `ruta` to a name of its own that did not exist before: "<ruta>.ilegible-<UTC time>",
// with "-2", "-3"… when that is taken. Only a file this process could have written there: one of
// its own user's. Anything else a link may lead to (a system file, someone else's file in a folder
// they share) is left where it is.
Apartado apartar(const std::string& ruta) {
  CarpetaAbierta carpeta(carpetaDe(ruta));
  if (carpeta.error()) return {{}, textoError(carpeta.error())};
  const auto nombre = nombreDe(ruta);
  struct stat st {};
  if (::fstatat(carpeta.fd(), nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {{}, textoError(errno)};
  }
  if (!S_ISREG(st.st_mode)) return {{}, "no es un archivo normal"};
  if (st.st_uid != usuarioDeLosArchivos()) {
    return {{}, "es de otro usuario (uid " + std::to_string(st.st_uid) + ")"};
  }
  const auto base = nombre + ".ilegible-" + selloUtc();
  int error = EEXIST;
  for (int n = 1; n <= 1000 && error == EEXIST; ++n) {
    auto destino = n == 1 ? base : base + "-" + std::to_string(n);
    auto apartado = carpetaDe(ruta) + "/" + destino;
    if (::renameat2(carpeta.fd(), nombre.c_str(), carpeta.fd(), destino.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return {apartado, {}};
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) continue;
    // A file system without RENAME_NOREPLACE: link() refuses to replace as well.
    if (::linkat(carpeta.fd(), nombre.c_str(), carpeta.fd(), destino.c_str(), 0) == 0) {
      ::unlinkat(carpeta.fd(), nombre.c_str(), 0);
      return {apartado, {}};
    }
    error = errno;
  }
  return {{}, textoError(error)};
}

}  // namespace

std::string rutaArchivoAjustes() {
  return carpetaConfiguracion() + "/tramola/" + std::string(kNombreArchivoAjustes);
}

AlmacenArchivo::AlmacenArchivo(CentroNotificaciones& notificaciones, RegistroSistema& registro)
    : AlmacenArchivo(rutaArchivoAjustes(), notificaciones, registro) {}

AlmacenArchivo::AlmacenArchivo(std::string ruta, CentroNotificaciones& notificaciones,
                               RegistroSistema& registro)
    : ruta_(std::move(ruta)),
      carpeta_(carpetaDe(ruta_)),
      nombre_(nombreDe(ruta_)),
      rutaCerrojo_(ruta_ + ".lock"),
      notificaciones_(notificaciones),
      registro_(registro) {
  DerechosDelDueno derechos(ruta_);
  if (sinDerechos(derechos)) return;
  auto l = leerDisco();
  if (l.estado == EstadoLectura::ilegible) {
    Cerrojo c(rutaCerrojo_);
    if (!c.motivo().empty()) {
      registrarIlegible(Momento::arranque, l.motivo, {}, c.motivo());
      return;
    }
    l = leerOApartar(Momento::arranque);
  }
  if (l.estado == EstadoLectura::valida) {
    capas_.usuario = std::move(l.valores);
    huella_ = l.huella;
  }
  if (l.estado == EstadoLectura::error) {
    registro_.escribir("Tramola: no se pudo leer el archivo de ajustes " + ruta_ + ": " + l.motivo);
  }
}

AlmacenArchivo::~AlmacenArchivo() {
  suscripcion_.quitar();
  if (inotify_ >= 0) ::close(inotify_);
}

void AlmacenArchivo::registrarValoresPorOmision(const Diccionario& valores) {
  capas_.registrar(valores);
}

std::optional<Valor> AlmacenArchivo::objeto(std::string_view clave) const {
  return capas_.buscar(clave);
}

void AlmacenArchivo::escribir(std::string_view clave, const Valor& valor) {
  cambiar(clave, valor);
}

void AlmacenArchivo::borrar(std::string_view clave) {
  cambiar(clave, std::nullopt);
}

void AlmacenArchivo::cambiar(std::string_view clave, const std::optional<Valor>& valor) {
  if (auto motivo = motivoRechazo(clave, valor)) {
    // Not even the running program keeps it: nothing changed, nothing to announce.
    registro_.escribir("Tramola: no se pudo guardar el ajuste \"" + utf8Visible(clave) +
                       "\": " + *motivo);
    ultimoGuardadoCorrecto_ = false;
    return;
  }
  ultimoGuardadoCorrecto_ = guardar(clave, valor);
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

LecturaAjustes AlmacenArchivo::leerDisco(std::optional<std::size_t> conocida) const {
  Lectura l;
  // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
  int fd = ::open(ruta_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return l;  // no file, or not even a folder for it
    l.estado = EstadoLectura::error;
    l.motivo = textoError(errno);
    return l;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    l.estado = EstadoLectura::error;
    l.motivo = "no es un archivo normal";
    return l;
  }
  // One byte past the bound is enough to know it is too big, whatever fstat said.
  std::string texto;
  texto.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kTamanoMaximoAjustes) +
               1);
  std::size_t leido = 0;
  for (;;) {
    if (leido == texto.size()) {
      if (texto.size() > kTamanoMaximoAjustes) break;
      texto.resize(std::min(texto.size() * 2, kTamanoMaximoAjustes + 1));
    }
    ssize_t r = ::read(fd, texto.data() + leido, texto.size() - leido);
    if (r < 0) {
      if (errno == EINTR) continue;
      l.estado = EstadoLectura::error;
      l.motivo = textoError(errno);
      ::close(fd);
      return l;
    }
    if (r == 0) break;
    leido += static_cast<std::size_t>(r);
  }
  ::close(fd);
  texto.resize(leido);
  // Telling the known bytes apart costs a small part of reading them into values.
  auto huella = huellaDe(texto);
  if (conocida == huella) {
    l.estado = EstadoLectura::valida;
    l.sinCambios = true;
  } else {
    l = interpretar(texto);
  }
  l.huella = huella;
  return l;
}

// With the lock held, so that a writer cannot replace the file between reading it and moving it.
// Behind a link the file it leads to is moved, beside itself; the link stays for the next save.
LecturaAjustes AlmacenArchivo::leerOApartar(Momento momento, std::optional<std::size_t> conocida) {
  auto l = leerDisco(conocida);
  if (l.estado != EstadoLectura::ilegible) return l;
  auto destino = seguirEnlaces(ruta_);
  auto aparte = destino.error ? Apartado{{}, textoError(destino.error)} : apartar(destino.ruta);
  registrarIlegible(momento, l.motivo, aparte.ruta, aparte.porQueNo);
  l.apartado = aparte.porQueNo.empty();
  return l;
}

// The one line about an unreadable file: moved aside to `aparte`, or not moved for `porQueNo`, and
// what this store goes on with, which is not the same at start-up, during a save and on a reload.
void AlmacenArchivo::registrarIlegible(Momento momento, const std::string& motivo,
                                       const std::string& aparte, const std::string& porQueNo) {
  auto inicio = "Tramola: el archivo de ajustes " + ruta_ + " no se pudo leer (" + motivo + ")";
  if (!porQueNo.empty()) {
    registro_.escribir(inicio + " ni apartar (" + porQueNo + "); " +
                       (momento == Momento::arranque
                            ? "se usan los valores por omisión"
                            : "Tramola sigue con los últimos ajustes que conocía") +
                       " y no se guarda encima de él");
    return;
  }
  std::string sigue;
  switch (momento) {
    case Momento::arranque:
      sigue = " y se usan los valores por omisión";
      break;
    case Momento::guardado:
      sigue = capas_.usuario.empty()
                  ? " y en su lugar se guarda el cambio nuevo; lo demás queda en los valores "
                    "por omisión"
                  : " y en su lugar se guardan los últimos ajustes que Tramola conocía, con el "
                    "cambio nuevo";
      break;
    case Momento::recarga:
      sigue = capas_.usuario.empty()
                  ? " y se siguen usando los valores por omisión"
                  : " y en su lugar se guardan otra vez los últimos ajustes que Tramola conocía";
      break;
  }
  registro_.escribir(inicio + "; quedó aparte como " + aparte + sigue);
}

bool AlmacenArchivo::guardar(std::string_view clave, const std::optional<Valor>& valor) {
  DerechosDelDueno derechos(ruta_);
  std::string motivo = derechos.motivo();
  if (!motivo.empty()) {
    pendientes_.insert_or_assign(std::string(clave), valor);
  } else if (valor && anidaMasDe(*valor, kProfundidadMaximaValorAjuste)) {
    // It can never be saved: kept by the running program only, and not retried, since it would
    // block every later save. An earlier change of the key that did not reach the disk yet
    // is superseded by it.
    pendientes_.erase(std::string(clave));
    motivo = "anidamiento de más de " + std::to_string(kProfundidadMaximaJson) + " niveles";
  } else {
    pendientes_.insert_or_assign(std::string(clave), valor);
    if (int e = crearCarpetas(carpeta_, 0700)) {
      motivo = "no se pudo crear la carpeta " + carpeta_ + " (" + textoError(e) + ")";
    }
  }
  if (motivo.empty() && vigilancia_ < 0 && inotify_ >= 0) vigilarCarpeta();
  if (motivo.empty()) {
    Cerrojo cerrojo(rutaCerrojo_);
    if (!cerrojo.motivo().empty()) {
      motivo = cerrojo.motivo();
    } else {
      // Unchanged since this process last read or wrote it: what it holds is the user layer
      // itself, which then takes the change in place, with no second copy of a large file.
      auto l = leerOApartar(Momento::guardado, huella_);
      Diccionario leido;
      Diccionario* base = nullptr;
      switch (l.estado) {
        case EstadoLectura::valida:
          if (!l.sinCambios) leido = std::move(l.valores);
          base = l.sinCambios ? &capas_.usuario : &leido;
          break;
        case EstadoLectura::ausente:
          base = &leido;
          break;
        case EstadoLectura::ilegible:
          // Set aside: go on from what this process knew. Not set aside: never overwrite it.
          if (l.apartado) {
            leido = escribible(capas_.usuario);
            base = &leido;
          } else {
            motivo = "el archivo actual no se pudo leer ni apartar: arreglalo o quitalo a mano";
          }
          break;
        case EstadoLectura::error:
          motivo = "no se pudo leer " + ruta_ + " (" + l.motivo + ")";
          break;
      }
      if (base) {
        for (const auto& [k, v] : pendientes_) aplicar(*base, k, v);
        auto escrito = componer(*base);
        if (!escrito.texto) {
          // The file as a whole is too large; retrying this change could only fail again.
          pendientes_.erase(std::string(clave));
          motivo = "el archivo de ajustes ocuparía " + textoTamano();
        } else if (auto error = reemplazar(*escrito.texto); !error.empty()) {
          motivo = error;
        } else {
          // The view is what the file now holds; a null written for a real that is not finite
          // reads back as absent.
          if (escrito.conNulos) {
            capas_.usuario = interpretar(*escrito.texto).valores;
          } else if (base != &capas_.usuario) {
            capas_.usuario = std::move(*base);
          }
          huella_ = huellaDe(*escrito.texto);
          pendientes_.clear();
          return true;
        }
      }
    }
  }
  aplicar(capas_.usuario, clave, valor);
  huella_.reset();
  registro_.escribir("Tramola: no se pudo guardar el ajuste \"" + std::string(clave) +
                     "\": " + motivo);
  return false;
}

// Replaces the file atomically, or the file a link at its place leads to, in that file's own
// folder: the link stays. Empty, or why it could not.
std::string AlmacenArchivo::reemplazar(std::string_view texto) {
  auto destino = seguirEnlaces(ruta_);
  if (destino.error) {
    return "no se pudo seguir el enlace " + ruta_ + " (" + textoError(destino.error) + ")";
  }
  int e = escribirArchivoAtomico(destino.ruta, texto, 0600);
  if (e == 0) return {};
  bool carpetaAjena = destino.ruta != ruta_ &&
                      (e == EACCES || e == EPERM || e == EROFS || e == ENOENT || e == ENOTDIR);
  if (carpetaAjena) {
    return "no se puede escribir en la carpeta " + carpetaDe(destino.ruta) +
           ", adonde lleva el enlace " + ruta_ + " (" + textoError(e) + ")";
  }
  return textoError(e);
}

void AlmacenArchivo::recargar() {
  DerechosDelDueno derechos(ruta_);
  if (sinDerechos(derechos)) return;
  auto l = leerDisco(huella_);
  if (l.sinCambios) return;  // our own save, most often
  huella_.reset();
  if (l.estado == EstadoLectura::ilegible) {
    Cerrojo cerrojo(rutaCerrojo_);
    if (!cerrojo.motivo().empty()) {
      // It cannot be moved aside safely: keep what we have.
      registrarIlegible(Momento::recarga, l.motivo, {}, cerrojo.motivo());
      return;
    }
    l = leerOApartar(Momento::recarga);
    if (l.estado == EstadoLectura::ilegible) {
      // Put back what this process knew, so other writers continue from it and not from nothing.
      if (l.apartado && !capas_.usuario.empty()) {
        auto escrito = componer(escribible(capas_.usuario));
        auto error = escrito.texto ? reemplazar(*escrito.texto) : "ocuparía " + textoTamano();
        if (!error.empty()) {
          registro_.escribir("Tramola: no se pudo reescribir el archivo de ajustes " + ruta_ +
                             ": " + error);
        }
      }
      return;
    }
  }
  Diccionario nuevos;
  switch (l.estado) {
    case EstadoLectura::valida:
      nuevos = std::move(l.valores);
      break;
    case EstadoLectura::ausente:
      break;
    case EstadoLectura::ilegible:
    case EstadoLectura::error:
      return;
  }
  if (l.estado == EstadoLectura::valida && pendientes_.empty()) huella_ = l.huella;
  for (const auto& [k, v] : pendientes_) aplicar(nuevos, k, v);
  if (nuevos == capas_.usuario) return;
  capas_.usuario = std::move(nuevos);
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

bool AlmacenArchivo::sinDerechos(const DerechosDelDueno& derechos) {
  if (!derechos.error()) return false;
  registro_.escribir("Tramola: no se pudo leer el archivo de ajustes " + ruta_ + ": " +
                     derechos.motivo());
  return true;
}

// The file is replaced by rename, so its folder is watched and events filtered by name.
constexpr uint32_t kEventosCarpeta = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void AlmacenArchivo::vigilarCarpeta() {
  vigilancia_ = ::inotify_add_watch(inotify_, carpeta_.c_str(), kEventosCarpeta);
  vigilarDestino();
}

// Saves through the link, by this process or another, replace a file in the link's target folder;
// the link's own folder sees none of it.
void AlmacenArchivo::vigilarDestino() {
  auto destino = seguirEnlaces(ruta_);
  auto carpeta = destino.error ? carpeta_ : carpetaDe(destino.ruta);
  nombreDestino_ = nombreDe(destino.ruta);
  if (carpeta == carpetaDestino_ && vigilanciaDestino_ >= 0) return;
  if (vigilanciaDestino_ >= 0) ::inotify_rm_watch(inotify_, vigilanciaDestino_);
  vigilanciaDestino_ = -1;
  carpetaDestino_.clear();
  if (carpeta == carpeta_) return;
  int wd = ::inotify_add_watch(inotify_, carpeta.c_str(), kEventosCarpeta);
  // The same folder under another name gives back the watch already held.
  if (wd < 0 || wd == vigilancia_) return;
  vigilanciaDestino_ = wd;
  carpetaDestino_ = carpeta;
}

void AlmacenArchivo::vigilar(BuclePosix& bucle) {
  if (inotify_ >= 0) return;
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    registro_.escribir("Tramola: no se pueden seguir los cambios del archivo de ajustes: " +
                       textoError(errno));
    return;
  }
  suscripcion_ = bucle.vigilar(inotify_, [this] { alCambiarCarpeta(); });
  DerechosDelDueno derechos(ruta_);
  if (sinDerechos(derechos)) return;
  crearCarpetas(carpeta_, 0700);
  vigilarCarpeta();
  // A change made between the first read and the watch would otherwise go unnoticed.
  recargar();
}

void AlmacenArchivo::alCambiarCarpeta() {
  alignas(inotify_event) char buf[8192];
  bool cambio = false;
  bool carpetaPerdida = false;
  for (;;) {
    ssize_t n = ::read(inotify_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + i);
      i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) cambio = true;
      bool propia = ev->wd == vigilancia_;
      bool destino = vigilanciaDestino_ >= 0 && ev->wd == vigilanciaDestino_;
      // A link's target beside it is reported by the folder's own watch.
      bool delDestino = vigilanciaDestino_ >= 0 ? destino : propia;
      if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        cambio = cambio || propia || destino;
        if (propia) carpetaPerdida = true;
        if (destino && (ev->mask & IN_IGNORED)) {
          vigilanciaDestino_ = -1;
          carpetaDestino_.clear();
        }
      }
      if (ev->len > 0 &&
          ((propia && nombre_ == ev->name) || (delDestino && nombreDestino_ == ev->name))) {
        cambio = true;
      }
    }
  }
  if (!carpetaPerdida && !cambio) return;
  DerechosDelDueno derechos(ruta_);
  if (sinDerechos(derechos)) return;
  if (carpetaPerdida) {
    ::inotify_rm_watch(inotify_, vigilancia_);
    vigilancia_ = -1;
    // Watched again when the folder comes back with our next write.
    struct stat st {};
    if (::stat(carpeta_.c_str(), &st) == 0) vigilarCarpeta();
  }
  if (cambio) {
    recargar();
    // The link may lead elsewhere now.
    if (vigilancia_ >= 0) vigilarDestino();
  }
}

}  // namespace tramola::posix
