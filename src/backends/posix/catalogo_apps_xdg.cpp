/*
 * Builds the application list from desktop entries. The constructor settles the folders, in order
 * of importance; apps() walks them in that order and passes each path to app(), which reads the
 * file and has leerEntradaEscritorio judge its text. An unreadable, oversized or unsuitable file
 * just yields no entry. Nothing is cached, so each call reads the disk again.
 */
#include "backends/posix/catalogo_apps_xdg.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

constexpr std::string_view kExtension = ".desktop";
constexpr std::uintmax_t kTamanoMaximo = 256 * 1024;  // a desktop entry is a few kilobytes

std::vector<std::string> carpetasXdg() {
  std::vector<std::string> r;
  const char* datos = std::getenv("XDG_DATA_HOME");
  if (datos && datos[0] == '/') {
    // The user's folder goes in first, so its entries win over the system's. Relative paths are
    // ignored here and in the list below.
    r.push_back(std::string(datos) + "/applications");
  } else {
    r.push_back(carpetaPersonalDelUsuario() + "/.local/share/applications");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string lista = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::stringstream ss(lista);
  std::string d;
  while (std::getline(ss, d, ':')) {
    if (!d.empty() && d[0] == '/') r.push_back(d + "/applications");
  }
  return r;
}

std::string recortar(std::string_view s) {
  auto a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  auto b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::optional<std::string> leerArchivo(const std::string& ruta) {
  std::error_code ec;
  auto tamano = std::filesystem::file_size(ruta, ec);
  // The size is checked before opening, so a huge file is never loaded into memory.
  if (ec || tamano > kTamanoMaximo) return std::nullopt;
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

}  // namespace

std::optional<AppInstalada> leerEntradaEscritorio(const std::string& ruta,
                                                  const std::string& contenido) {
  std::string nombreArchivo = nombreDe(ruta);
  // The size test also rejects a file named just ".desktop", whose identifier would be empty.
  if (nombreArchivo.size() <= kExtension.size() || !nombreArchivo.ends_with(kExtension)) {
    return std::nullopt;
  }
  std::istringstream in(contenido);
  std::string linea;
  bool enEntrada = false;
  bool esApp = false;
  AppInstalada app{.ruta = ruta,
                   .bundleId = nombreArchivo.substr(0, nombreArchivo.size() - kExtension.size())};
  while (std::getline(in, linea)) {
    auto l = recortar(linea);
    if (l.empty() || l[0] == '#') continue;
    if (l[0] == '[') {
      // Other groups, such as "[Desktop Action new]", have their own Name and Icon, which must not
      // overwrite the application's.
      enEntrada = l == "[Desktop Entry]";
      continue;
    }
    if (!enEntrada) continue;
    // Only the first '=' separates: "Name=a=b" gives "a=b". A translated key such as "Name[es]"
    // stays whole and matches none below.
    auto igual = l.find('=');
    if (igual == std::string::npos) continue;
    auto clave = recortar(std::string_view(l).substr(0, igual));
    auto valor = recortar(std::string_view(l).substr(igual + 1));
    if (clave == "Type") esApp = valor == "Application";
    if (clave == "Name") app.nombre = valor;
    if (clave == "Icon" && !valor.empty()) app.icono = valor;
    if ((clave == "NoDisplay" || clave == "Hidden") && valor == "true") return std::nullopt;
  }
  if (!esApp) return std::nullopt;
  if (app.nombre.empty()) app.nombre = app.bundleId;
  return app;
}

CatalogoAppsXdg::CatalogoAppsXdg(std::vector<std::string> carpetas)
    : carpetas_(carpetas.empty() ? carpetasXdg() : std::move(carpetas)) {}

std::vector<AppInstalada> CatalogoAppsXdg::apps() const {
  std::vector<AppInstalada> r;
  std::set<std::string> vistos;  // an id in a more important folder hides the others
  for (const auto& carpeta : carpetas_) {
    std::error_code ec;
    std::filesystem::directory_iterator it(carpeta, ec), fin;
    std::vector<std::string> rutas;
    // A folder that is missing or fails midway contributes what was read so far. Directory order
    // is unspecified, hence the sort.
    for (; !ec && it != fin; it.increment(ec)) rutas.push_back(it->path().string());
    std::sort(rutas.begin(), rutas.end());
    for (const auto& ruta : rutas) {
      auto id = nombreDe(ruta);
      // The name is claimed before the entry is parsed, so a user's copy with "Hidden=true" also
      // removes the system's entry.
      if (!vistos.insert(id).second) continue;
      if (auto a = app(ruta)) r.push_back(std::move(*a));
    }
  }
  // Byte order of the names; equal names keep folder order, then path order.
  std::stable_sort(r.begin(), r.end(), [](const AppInstalada& a, const AppInstalada& b) {
    return a.nombre < b.nombre;
  });
  return r;
}

std::optional<AppInstalada> CatalogoAppsXdg::app(const std::string& ruta) const {
  auto contenido = leerArchivo(ruta);
  if (!contenido) return std::nullopt;
  return leerEntradaEscritorio(ruta, *contenido);
}

}  // namespace tramola::posix
