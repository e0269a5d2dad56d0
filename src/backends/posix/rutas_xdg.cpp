#include "backends/posix/rutas_xdg.h"

#include <pwd.h>
#include <unistd.h>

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

}  // namespace tramola::posix
