#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/procesos.h"

namespace tramola::posix {

// Child processes: the executable and its argument vector, never a shell. The child's standard
// input and error go to the null device, and it starts with no signal blocked or ignored, whatever
// the caller does with its own. A program started without waiting is not left a child of this
// process: a child in between starts it and exits at once, so nothing of it is left to reap, and
// no zombie waits for the next call (a desktop's overview command, say, which may be started once
// in a long while).
//
// With `plazo`, a waited-for child gets that many seconds: past them, it and everything it started
// (it runs in a process group of its own) are killed, and the result says so (`vencido`).
class ProcesosPosix final : public Procesos {
 public:
  explicit ProcesosPosix(std::optional<double> plazo = std::nullopt) : plazo_(plazo) {}

  bool lanzar(const std::string& ruta, const std::vector<std::string>& args) override;
  std::optional<ResultadoProceso> ejecutar(const std::string& ruta,
                                           const std::vector<std::string>& args,
                                           std::optional<std::size_t> limiteSalida) override;

 private:
  std::optional<double> plazo_;
};

}  // namespace tramola::posix
