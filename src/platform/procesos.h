#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tramola {

// What a waited-for child process gave back.
struct ResultadoProceso {
  int estado = -1;       // exit status; -1 when it ended by a signal
  std::string salida;    // standard output, when it was asked for (at most the limit asked)
  bool vencido = false;  // it outran the runner's time limit and was killed
};

// Child processes. The executable is always started directly with its argument vector (never
// through a shell), so no argument can change what runs.
class Procesos {
 public:
  virtual ~Procesos() = default;
  // Starts `ruta` with `args` (without the program name), its output to the null device, and
  // does not wait for it. False when it could not be started.
  virtual bool lanzar(const std::string& ruta, const std::vector<std::string>& args) = 0;
  // Starts `ruta` with `args` and waits for it to end. With `limiteSalida`, standard output is
  // captured up to that many bytes (the rest is read and dropped); without, it goes to the null
  // device. None when it could not be started.
  virtual std::optional<ResultadoProceso> ejecutar(const std::string& ruta,
                                                   const std::vector<std::string>& args,
                                                   std::optional<std::size_t> limiteSalida) = 0;
};

}  // namespace tramola
