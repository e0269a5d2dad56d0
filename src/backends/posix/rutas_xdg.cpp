#include "backends/posix/rutas_xdg.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tramola::posix {

std::string carpetaPersonalDelUsuario() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long tam = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(tam > 0 ? static_cast<std::size_t>(tam) : 16384);
  passwd pw{};
  passwd* res = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir &&
      *res->pw_dir) {
    return res->pw_dir;
  }
  return "/";
}

std::string carpetaConfiguracion() {
  // A relative value is invalid and ignored, as for every XDG base directory variable.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  auto home = carpetaPersonalDelUsuario();
  if (home.back() != '/') home += '/';
  return home + ".config";
}

std::string carpetaDe(const std::string& ruta) {
  auto barra = ruta.find_last_of('/');
  if (barra == std::string::npos) return ".";
  if (barra == 0) return "/";
  return ruta.substr(0, barra);
}

std::string nombreDe(const std::string& ruta) {
  auto barra = ruta.find_last_of('/');
  return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

DestinoEnlace seguirEnlaces(const std::string& ruta) {
  // As many links as the kernel follows in one path.
  constexpr int kMaximoEnlaces = 40;
  std::string actual = ruta;
  for (int i = 0; i <= kMaximoEnlaces; ++i) {
    struct stat st {};
    if (::lstat(actual.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {actual};
    std::string destino(PATH_MAX, '\0');
    ssize_t n = ::readlink(actual.c_str(), destino.data(), destino.size());
    if (n < 0) return {actual, errno};
    if (static_cast<std::size_t>(n) >= destino.size()) return {actual, ENAMETOOLONG};
    destino.resize(static_cast<std::size_t>(n));
    actual = destino.starts_with('/') ? destino : carpetaDe(actual) + "/" + destino;
    // Its folder written out without links or "..", when it exists: paths in messages then read
    // as the user knows them.
    auto carpeta = carpetaDe(actual);
    if (char* real = ::realpath(carpeta.c_str(), nullptr)) {
      actual = (std::string(real) == "/" ? "" : std::string(real)) + "/" + nombreDe(actual);
      std::free(real);
    }
  }
  return {ruta, ELOOP};
}

}  // namespace tramola::posix
