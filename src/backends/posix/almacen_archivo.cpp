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
#include <nlohmann/json.hpp>
#include <utility>

#include "backends/posix/archivo_atomico.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/rutas_xdg.h"
#include "json/valor_json.h"

namespace tramola::posix {

// One look at the file on disk.
struct LecturaAjustes {
  enum class Estado { ausente, valida, ilegible, error };
  Estado estado = Estado::ausente;
  Diccionario valores;
  std::string motivo;     // ilegible or error: why, to be shown in a log line
  bool apartado = false;  // ilegible: the file was moved aside
};

namespace {

using Lectura = LecturaAjustes;
using EstadoLectura = Lectura::Estado;

std::string textoError(int e) {
  return std::strerror(e);
}

std::string textoProfundidad() {
  return "anidamiento de más de " + std::to_string(kProfundidadMaximaJson) + " niveles";
}

// Stops a file of brackets from building an enormous document before the converter's own depth
// check can refuse it. The outermost object is one level deeper than the converter counts.
bool demasiadoProfundo(std::string_view texto) {
  int nivel = 0;
  bool enTexto = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char c = texto[i];
    if (enTexto) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        enTexto = false;
      }
    } else if (c == '"') {
      enTexto = true;
    } else if (c == '[' || c == '{') {
      if (++nivel > kProfundidadMaximaJson + 1) return true;
    } else if (c == ']' || c == '}') {
      --nivel;
    }
  }
  return false;
}

Lectura interpretar(std::string_view texto) {
  Lectura l;
  l.estado = EstadoLectura::ilegible;
  if (texto.size() > kTamanoMaximoAjustes) {
    l.motivo = "ocupa más de " + std::to_string(kTamanoMaximoAjustes / (1024 * 1024)) + " MiB";
    return l;
  }
  if (demasiadoProfundo(texto)) {
    l.motivo = textoProfundidad();
    return l;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(texto);
  } catch (const nlohmann::json::parse_error& e) {
    l.motivo = "JSON no válido cerca del byte " + std::to_string(e.byte);
    return l;
  } catch (const nlohmann::json::exception&) {
    l.motivo = "JSON no válido";
    return l;
  }
  if (!j.is_object()) {
    l.motivo = "no es un objeto JSON";
    return l;
  }
  auto c = valorDesdeJson(j);
  if (!c.error.empty() || !c.valor || !c.valor->es<Diccionario>()) {
    l.motivo = c.error.empty() ? "no es un objeto JSON" : c.error;
    return l;
  }
  l.estado = EstadoLectura::valida;
  l.valores = *c.valor->como<Diccionario>();
  return l;
}

// Sorted keys (the object is a std::map), two-space indent, final newline. Bytes that are not
// UTF-8 become U+FFFD: JSON cannot hold them.
std::string componer(const Diccionario& valores) {
  try {
    return valorAJson(Valor(valores))
               .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
  } catch (const nlohmann::json::exception&) {
    return {};
  }
}

Diccionario aplicar(Diccionario d, std::string_view clave, const std::optional<Valor>& valor) {
  if (valor) {
    d.insert_or_assign(std::string(clave), *valor);
  } else if (auto it = d.find(clave); it != d.end()) {
    d.erase(it);
  }
  return d;
}

// Exclusive flock on the lock file beside the settings, held for one read-change-write.
class Cerrojo {
 public:
  explicit Cerrojo(const std::string& ruta) {
    fd_ = ::open(ruta.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return;
    }
  }
  ~Cerrojo() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

std::string selloUtc() {
  time_t t = ::time(nullptr);
  tm partes{};
  gmtime_r(&t, &partes);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &partes);
  return buf;
}

// Moves `ruta` to a name of its own that did not exist before: "<ruta>.ilegible-<UTC time>",
// with "-2", "-3"… when that is taken. The new path, or the errno of the failure.
std::pair<std::string, int> apartar(const std::string& ruta) {
  auto base = ruta + ".ilegible-" + selloUtc();
  for (int n = 1; n <= 1000; ++n) {
    auto destino = n == 1 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, ruta.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0) {
      return {destino, 0};
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {{}, errno};
    // A file system without RENAME_NOREPLACE: link() refuses to replace as well.
    if (::link(ruta.c_str(), destino.c_str()) == 0) {
      ::unlink(ruta.c_str());
      return {destino, 0};
    }
    if (errno != EEXIST) return {{}, errno};
  }
  return {{}, EEXIST};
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
  auto l = leerDisco();
  if (l.estado == EstadoLectura::ilegible) {
    Cerrojo c(rutaCerrojo_);
    if (c.error()) {
      registro_.escribir("Tramola: el archivo de ajustes " + ruta_ + " no se pudo leer (" +
                         l.motivo + ") ni apartar (" + textoError(c.error()) +
                         "); se usan los valores por omisión");
      return;
    }
    l = leerOApartar();
  }
  if (l.estado == EstadoLectura::valida) capas_.usuario = std::move(l.valores);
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
  ultimoGuardadoCorrecto_ = guardar(clave, valor);
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

void AlmacenArchivo::borrar(std::string_view clave) {
  ultimoGuardadoCorrecto_ = guardar(clave, std::nullopt);
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

LecturaAjustes AlmacenArchivo::leerDisco() const {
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
  return interpretar(texto);
}

// With the lock held, so that a writer cannot replace the file between reading it and moving it.
LecturaAjustes AlmacenArchivo::leerOApartar() {
  auto l = leerDisco();
  if (l.estado != EstadoLectura::ilegible) return l;
  auto [destino, error] = apartar(ruta_);
  if (error) {
    registro_.escribir("Tramola: el archivo de ajustes " + ruta_ + " no se pudo leer (" + l.motivo +
                       ") ni apartar (" + textoError(error) + "); se usan los valores por omisión");
    return l;
  }
  l.apartado = true;
  registro_.escribir("Tramola: el archivo de ajustes " + ruta_ + " no se pudo leer (" + l.motivo +
                     "); quedó aparte como " + destino + " y se usan los valores por omisión");
  return l;
}

bool AlmacenArchivo::guardar(std::string_view clave, const std::optional<Valor>& valor) {
  pendientes_.insert_or_assign(std::string(clave), valor);
  std::string motivo;
  if (int e = crearCarpetas(carpeta_, 0700)) motivo = textoError(e);
  if (motivo.empty() && vigilancia_ < 0 && inotify_ >= 0) vigilarCarpeta();
  if (motivo.empty()) {
    Cerrojo cerrojo(rutaCerrojo_);
    if (cerrojo.error()) {
      motivo = textoError(cerrojo.error());
    } else {
      auto l = leerOApartar();
      std::optional<Diccionario> base;
      switch (l.estado) {
        case EstadoLectura::valida:
          base = std::move(l.valores);
          break;
        case EstadoLectura::ausente:
          base.emplace();
          break;
        case EstadoLectura::ilegible:
          // Set aside: go on from what this process knew. Not set aside: never overwrite it.
          if (l.apartado) {
            base = capas_.usuario;
          } else {
            motivo = "el archivo actual no se pudo leer ni apartar";
          }
          break;
        case EstadoLectura::error:
          motivo = l.motivo;
          break;
      }
      if (base) {
        for (const auto& [k, v] : pendientes_) base = aplicar(std::move(*base), k, v);
        auto texto = componer(*base);
        // What is written must read back: this also bounds size and depth of what we write.
        auto escrito = interpretar(texto);
        if (escrito.estado != EstadoLectura::valida) {
          // A value that can never be saved is not retried: it would block every later save.
          pendientes_.erase(pendientes_.find(clave));
          motivo = escrito.motivo;
        } else if (int e = escribirArchivoAtomico(ruta_, texto, 0600)) {
          motivo = textoError(e);
        } else {
          capas_.usuario = std::move(escrito.valores);
          pendientes_.clear();
          return true;
        }
      }
    }
  }
  capas_.usuario = aplicar(std::move(capas_.usuario), clave, valor);
  registro_.escribir("Tramola: no se pudo guardar el ajuste \"" + std::string(clave) +
                     "\": " + motivo);
  return false;
}

void AlmacenArchivo::recargar() {
  auto l = leerDisco();
  if (l.estado == EstadoLectura::ilegible) {
    Cerrojo cerrojo(rutaCerrojo_);
    if (cerrojo.error()) return;  // cannot move it aside safely; keep what we have
    l = leerOApartar();
    if (l.estado == EstadoLectura::ilegible) {
      // Put back what this process knew, so other writers continue from it and not from nothing.
      if (l.apartado && !capas_.usuario.empty()) {
        if (int e = escribirArchivoAtomico(ruta_, componer(capas_.usuario), 0600)) {
          registro_.escribir("Tramola: no se pudo reescribir el archivo de ajustes " + ruta_ +
                             ": " + textoError(e));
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
  for (const auto& [k, v] : pendientes_) nuevos = aplicar(std::move(nuevos), k, v);
  // Our own writes land here too, and then nothing differs.
  if (nuevos == capas_.usuario) return;
  capas_.usuario = std::move(nuevos);
  notificaciones_.publicar(Notificacion::ajustesCambiados);
}

void AlmacenArchivo::vigilarCarpeta() {
  // The file is replaced by rename, so the folder is watched and events filtered by name.
  constexpr uint32_t kEventos = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  vigilancia_ = ::inotify_add_watch(inotify_, carpeta_.c_str(), kEventos);
}

void AlmacenArchivo::vigilar(BuclePosix& bucle) {
  if (inotify_ >= 0) return;
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    registro_.escribir("Tramola: no se pueden seguir los cambios del archivo de ajustes: " +
                       textoError(errno));
    return;
  }
  crearCarpetas(carpeta_, 0700);
  vigilarCarpeta();
  suscripcion_ = bucle.vigilar(inotify_, [this] { alCambiarCarpeta(); });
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
      if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        cambio = true;
        if (ev->wd == vigilancia_) carpetaPerdida = true;
      }
      if (ev->len > 0 && nombre_ == ev->name) cambio = true;
    }
  }
  if (carpetaPerdida) {
    ::inotify_rm_watch(inotify_, vigilancia_);
    vigilancia_ = -1;
    // Watched again when the folder comes back with our next write.
    struct stat st {};
    if (::stat(carpeta_.c_str(), &st) == 0) vigilarCarpeta();
  }
  if (cambio) recargar();
}

}  // namespace tramola::posix
