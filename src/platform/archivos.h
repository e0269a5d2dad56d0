#pragma once

#include <cstdint>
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

// One entry of a folder listing, with the values read in the listing call itself. A value the
// platform could not read is absent (a flag reads false).
struct EntradaCarpeta {
  std::string nombre;    // the last path component
  bool regular = false;  // a regular file: not a folder, a link, a package or a device
  bool oculto = false;
  // Nanoseconds since 1970-01-01T00:00:00Z.
  std::optional<std::int64_t> creado;    // when the file was created
  std::optional<std::int64_t> agregado;  // when it came into this folder
  bool operator==(const EntradaCarpeta&) const = default;
};

// What is at a path.
enum class TipoEntrada { ninguna, archivo, carpeta };

// Why a folder could not be listed.
enum class ErrorListado {
  sinPermiso,   // reading it was refused
  noEncontrada  // anything else: it does not exist, it is not a folder, …
};

// A folder's direct contents in the platform's order (not sorted), or why there are none.
struct ListadoCarpeta {
  std::vector<EntradaCarpeta> entradas;
  std::optional<ErrorListado> error;
};

class SistemaArchivos {
 public:
  virtual ~SistemaArchivos() = default;
  virtual std::string carpetaPersonal() const = 0;
  // The user's Downloads folders, most relevant first; may be empty.
  virtual std::vector<std::string> carpetasDescargas() const = 0;

  // Folders and files, for the last-download copy and the file shortcuts. Safe from any thread.
  //
  // The direct contents of `carpeta`, each entry with its flags and dates, in one call; hidden
  // entries left out when `saltarOcultos`.
  virtual ListadoCarpeta listarCarpeta(const std::string& carpeta, bool saltarOcultos) const = 0;
  // What is at `ruta`: a link counts as what it leads to, a dangling one as nothing.
  virtual TipoEntrada tipoDe(const std::string& ruta) const = 0;
  bool existe(const std::string& ruta) const { return tipoDe(ruta) != TipoEntrada::ninguna; }
  // The name the desktop shows for `ruta`.
  virtual std::string nombreVisible(const std::string& ruta) const = 0;

  // "~" and "~/…" become the home folder; anything else is returned as it is.
  std::string expandirTilde(std::string_view ruta) const;
};

// `ruta` without trailing "/" ("/" stays).
std::string_view sinBarraFinal(std::string_view ruta);
// The last path component, as a URL names it: "/" for the root, a trailing "/" ignored.
std::string_view ultimoComponente(std::string_view ruta);

}  // namespace tramola
