#pragma once

#include <unistd.h>

#include "platform/registro_sistema.h"

namespace tramola::posix {

// The system log of this machine: standard error, one write(2) per line so that lines of
// concurrent processes sharing the descriptor do not interleave.
class RegistroStderr final : public RegistroSistema {
 public:
  explicit RegistroStderr(int fd = STDERR_FILENO) : fd_(fd) {}
  void escribir(std::string_view linea) override;

 private:
  int fd_;
};

}  // namespace tramola::posix
