#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tramola {

// A file URL: a plain absolute path, and whether it names a directory.
struct UrlArchivo {
  std::string ruta;
  bool esCarpeta = false;

  // "file:///…" with the path percent-encoded; a directory URL ends in "/".
  std::string texto() const;
  bool operator==(const UrlArchivo&) const = default;
};

class SistemaArchivos {
 public:
  virtual ~SistemaArchivos() = default;
  virtual std::string carpetaPersonal() const = 0;
  // The user's Downloads folders, most relevant first; may be empty.
  virtual std::vector<std::string> carpetasDescargas() const = 0;

  // "~" and "~/…" become the home folder; anything else is returned as it is.
  std::string expandirTilde(std::string_view ruta) const;
};

}  // namespace tramola
