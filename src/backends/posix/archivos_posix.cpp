/*
 * Finds the downloads folder, lists folders and classifies paths by asking the system directly.
 * The downloads folder comes from the text of user-dirs.dirs, parsed line by line, with Downloads
 * under the home folder as the fallback. A listing opens its folder once and queries each name
 * through that same descriptor, so the entries and their details come from one folder even if its
 * path changes meanwhile. Failed system calls become result values.
 */
#include "backends/posix/archivos_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

constexpr std::size_t kTamanoMaximoUserDirs = 64 * 1024;

void saltarBlancos(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// Accepts only a quoted value that is absolute or begins with $HOME. With home "/home/u/", the
// value "$HOME/Bajadas/" gives "/home/u" plus "/Bajadas/", and the final trim leaves
// "/home/u/Bajadas". Text after the closing quote is ignored.
std::optional<std::string> interpretarLinea(std::string_view linea, std::string_view home) {
  saltarBlancos(linea);
  constexpr std::string_view kClave = "XDG_DOWNLOAD_DIR";
  if (!linea.starts_with(kClave)) return std::nullopt;
  linea.remove_prefix(kClave.size());
  saltarBlancos(linea);
  if (linea.empty() || linea.front() != '=') return std::nullopt;
  linea.remove_prefix(1);
  saltarBlancos(linea);
  if (linea.empty() || linea.front() != '"') return std::nullopt;
  linea.remove_prefix(1);

  std::string ruta;
  if (linea.starts_with("$HOME")) {
    linea.remove_prefix(5);
    // A longer name such as $HOMEDIR is another variable, so only a slash or the closing quote may
    // follow.
    if (!linea.empty() && linea.front() != '/' && linea.front() != '"') return std::nullopt;
    ruta = home;
    while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
  } else if (linea.empty() || linea.front() != '/') {
    return std::nullopt;
  }
  bool cerrada = false;
  for (std::size_t i = 0; i < linea.size(); ++i) {
    char c = linea[i];
    if (c == '"') {
      cerrada = true;
      break;
    }
    // The escaped character is taken literally, so \" does not end the value.
    if (c == '\\' && i + 1 < linea.size()) c = linea[++i];
    ruta += c;
  }
  if (!cerrada || ruta.empty()) return std::nullopt;
  while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
  return ruta;
}

ErrorListado clasificar(int error) {
  return error == EACCES || error == EPERM ? ErrorListado::sinPermiso : ErrorListado::noEncontrada;
}

std::int64_t nanosegundos(const statx_timestamp& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Closes the folder however the listing ends.
struct CerrarCarpeta {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

// The last valid assignment wins; a malformed later line does not undo an earlier good one.
std::optional<std::string> carpetaDescargasDeUserDirs(std::string_view texto,
                                                      std::string_view home) {
  std::optional<std::string> resultado;
  while (!texto.empty()) {
    auto fin = texto.find('\n');
    auto linea = texto.substr(0, fin);
    texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
    if (auto r = interpretarLinea(linea, home)) resultado = std::move(r);
  }
  return resultado;
}

std::string ArchivosPosix::carpetaPersonal() const {
  return carpetaPersonalDelUsuario();
}

std::vector<std::string> ArchivosPosix::carpetasDescargas() const {
  auto home = carpetaPersonal();
  std::ifstream f(carpetaConfiguracion() + "/user-dirs.dirs", std::ios::binary);
  if (f) {
    std::string texto;
    texto.resize(kTamanoMaximoUserDirs);
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    texto.resize(static_cast<std::size_t>(f.gcount()));
    if (auto r = carpetaDescargasDeUserDirs(texto, home)) return {*r};
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" is dropped here so that the result is "/Downloads", not "//Downloads".
  return {(home == "/" ? "" : home) + "/Downloads"};
}

ListadoCarpeta ArchivosPosix::listarCarpeta(const std::string& carpeta, bool saltarOcultos) const {
  ListadoCarpeta l;
  int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    l.error = clasificar(errno);
    return l;
  }
  // On success the stream owns fd and closedir closes it; only the failure branch closes it by
  // hand, after errno has been read.
  std::unique_ptr<DIR, CerrarCarpeta> d(::fdopendir(fd));
  if (!d) {
    l.error = clasificar(errno);
    ::close(fd);
    return l;
  }
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) {
      if (errno != 0) {
        // A listing cut short is reported as an error with no entries, never as a partial result.
        l.entradas.clear();
        l.error = clasificar(errno);
      }
      return l;
    }
    const char* nombre = e->d_name;
    if (nombre[0] == '.') {
      if (nombre[1] == '\0' || (nombre[1] == '.' && nombre[2] == '\0')) continue;
      if (saltarOcultos) continue;
    }
    EntradaCarpeta x;
    x.nombre = nombre;
    x.oculto = nombre[0] == '.';
    struct statx sx;
    // Links are not followed, so a link to a file is not regular. If statx fails, the entry is
    // still listed with its default details.
    if (::statx(fd, nombre, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME | STATX_CTIME, &sx) ==
        0) {
      x.regular = (sx.stx_mask & STATX_TYPE) && S_ISREG(sx.stx_mode);
      if (sx.stx_mask & STATX_BTIME) x.creado = nanosegundos(sx.stx_btime);
      if (sx.stx_mask & STATX_CTIME) x.agregado = nanosegundos(sx.stx_ctime);
    }
    l.entradas.push_back(std::move(x));
  }
}

TipoEntrada ArchivosPosix::tipoDe(const std::string& ruta) const {
  struct stat st;
  // Follows links, unlike the listing: a link to a folder counts as carpeta and a broken one as
  // ninguna.
  if (::stat(ruta.c_str(), &st) != 0) return TipoEntrada::ninguna;
  return S_ISDIR(st.st_mode) ? TipoEntrada::carpeta : TipoEntrada::archivo;
}

std::string ArchivosPosix::nombreVisible(const std::string& ruta) const {
  return std::string(ultimoComponente(ruta));
}

}  // namespace tramola::posix
