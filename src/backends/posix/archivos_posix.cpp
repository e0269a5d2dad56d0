#include "backends/posix/archivos_posix.h"

#include <fstream>
#include <iterator>

#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

constexpr std::size_t kTamanoMaximoUserDirs = 64 * 1024;

void saltarBlancos(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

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
    if (c == '\\' && i + 1 < linea.size()) c = linea[++i];
    ruta += c;
  }
  if (!cerrada || ruta.empty()) return std::nullopt;
  while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
  return ruta;
}

}  // namespace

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
  return {(home == "/" ? "" : home) + "/Downloads"};
}

}  // namespace tramola::posix
