#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archivos.h"

namespace tramola::sim {

// A file or folder of the simulated file system.
struct EntradaSim {
  std::string ruta;  // absolute, without a trailing "/"
  bool carpeta = false;
  std::optional<std::int64_t> creado;  // nanoseconds since 1970-01-01T00:00:00Z
  std::optional<std::int64_t> agregado;
  bool oculto = false;
  bool operator==(const EntradaSim&) const = default;
};

// The file system as a list of entries. A folder exists when it is the home or Downloads folder,
// an entry of its own, or holds an entry; a folder's listing gives its entries in list order (a
// folder that exists only by holding entries where the first of them is). Names that begin with
// "." are hidden, as are entries marked so. Main thread only, like the rest of the desktop.
class ArchivosSim final : public SistemaArchivos {
 public:
  std::string carpetaPersonal() const override { return home; }
  std::vector<std::string> carpetasDescargas() const override {
    if (descargas) return {*descargas};
    return {};
  }
  // Folders in `sinPermiso` refuse to be read; a file or a missing folder is not found.
  ListadoCarpeta listarCarpeta(const std::string& carpeta, bool saltarOcultos) const override;
  TipoEntrada tipoDe(const std::string& ruta) const override;
  // The last path component.
  std::string nombreVisible(const std::string& ruta) const override;

  bool esCarpeta(std::string_view ruta) const;

  std::string home = "/Users/usuario";
  std::optional<std::string> descargas = "/Users/usuario/Downloads";
  std::vector<EntradaSim> entradas;
  std::vector<std::string> sinPermiso;
};

}  // namespace tramola::sim
