#pragma once

#include <sys/types.h>

#include <mutex>
#include <vector>

#include "platform/procesos.h"

namespace tramola::posix {

// Child processes with posix_spawn: the executable and its argument vector, never a shell. The
// child's standard input and error go to the null device, and it starts with no signal blocked or
// ignored, whatever the caller does with its own. Children started without waiting are reaped at
// the next call and when this object goes away, so none lingers as a zombie for long.
//
// With `plazo`, a waited-for child gets that many seconds: past them, it and everything it started
// (it runs in a process group of its own) are killed, and the result says so (`vencido`).
class ProcesosPosix final : public Procesos {
 public:
  explicit ProcesosPosix(std::optional<double> plazo = std::nullopt) : plazo_(plazo) {}
  ~ProcesosPosix() override;
  ProcesosPosix(const ProcesosPosix&) = delete;
  ProcesosPosix& operator=(const ProcesosPosix&) = delete;

  bool lanzar(const std::string& ruta, const std::vector<std::string>& args) override;
  std::optional<ResultadoProceso> ejecutar(const std::string& ruta,
                                           const std::vector<std::string>& args,
                                           std::optional<std::size_t> limiteSalida) override;

 private:
  void cosechar();

  std::optional<double> plazo_;
  std::mutex m_;
  std::vector<pid_t> sueltos_;  // started by lanzar(), not reaped yet
};

}  // namespace tramola::posix
