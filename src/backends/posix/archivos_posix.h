#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archivos.h"

namespace tramola::posix {

// The Downloads folder named by the XDG_DOWNLOAD_DIR line of a user-dirs.dirs file
// (`XDG_DOWNLOAD_DIR="$HOME/Descargas"` or an absolute path), the last such line winning; none
// when there is no usable line.
std::optional<std::string> carpetaDescargasDeUserDirs(std::string_view texto,
                                                      std::string_view home);

class ArchivosPosix final : public SistemaArchivos {
 public:
  // $HOME, else the user database's home folder.
  std::string carpetaPersonal() const override;
  // The folder of "<config folder>/user-dirs.dirs", else "<home>/Downloads".
  std::vector<std::string> carpetasDescargas() const override;

  // One pass over the folder (opendir, readdir) and one statx(2) per entry, relative to the open
  // folder and without following links: a link is never a regular file. No sorting. Hidden means
  // a name that begins with "."; those are skipped before any statx when `saltarOcultos`.
  // `creado` is the birth time, when the file system keeps one. Linux keeps no date added:
  // `agregado` is the inode change time, which moving or copying a file into the folder sets
  // (and which a later change of its owner or mode moves on). An entry whose statx fails is
  // listed without flags or dates. EACCES and EPERM are `sinPermiso`; every other error is
  // `noEncontrada`.
  ListadoCarpeta listarCarpeta(const std::string& carpeta, bool saltarOcultos) const override;
  // By stat(2): a dangling link is nothing; a device or a socket counts as a file.
  TipoEntrada tipoDe(const std::string& ruta) const override;
  // The last path component; "/" for the root.
  std::string nombreVisible(const std::string& ruta) const override;
};

}  // namespace tramola::posix
