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
};

}  // namespace tramola::posix
