#pragma once

#include <string>

#include "helper/lecturas_sistema.h"

namespace tramola::posix {

// In a folder of its own, which the service's sandbox lets it write (LogsDirectory=tramola).
inline constexpr const char* kDiarioZevadizi = "/var/log/tramola/zevadizi.log";

// The helper's log file, opened and closed for every line. The helper runs as root, so the path
// is never followed through a symbolic link and only a regular file is written to; a new file is
// created with mode 0644, and its folder, when missing, with 0755. Every failure is ignored.
class DiarioArchivo final : public DiarioZevadizi {
 public:
  explicit DiarioArchivo(std::string ruta) : ruta_(std::move(ruta)) {}
  void agregar(std::string_view marca, std::string_view texto) override;

 private:
  std::string ruta_;
};

}  // namespace tramola::posix
