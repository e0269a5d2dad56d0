#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/cola_principal.h"

namespace tramola::posix {

// The main queue of this machine: one thread that sleeps in poll(2) on a timerfd armed to the
// earliest deadline, an eventfd that other threads use to wake it, and the descriptors being
// watched. Tasks run in order of deadline, then of posting. An exception thrown by a task is caught
// and reported on standard error; it never stops the loop.
class BuclePosix final : public ColaPrincipal {
 public:
  BuclePosix();
  ~BuclePosix() override;
  BuclePosix(const BuclePosix&) = delete;
  BuclePosix& operator=(const BuclePosix&) = delete;

  void publicar(Tarea tarea) override;
  void publicarTras(double segundos, Tarea tarea) override;
  // The first run is one interval from now. A run that falls more than an interval behind skips
  // the missed ones instead of catching up in a burst.
  Suscripcion temporizadorRepetido(double intervalo, Tarea tarea) override;
  // A worker thread of its own (named after `etiqueta`, cut to the 15 bytes a thread name takes)
  // running the tasks in order; a task reports back by posting to this loop. An exception thrown
  // by a task is reported on standard error, as on the loop. Dropping the queue waits for the
  // running task and drops the others.
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string& etiqueta) override;

  // Calls `alPoderLeer` on the loop whenever `fd` is readable, hung up or in error, until the
  // handle is dropped (also allowed from inside the callback). The callback must consume what
  // made the descriptor ready, or drop the handle, or it is called again at once. The descriptor
  // stays the caller's; close it only after dropping the handle.
  Suscripcion vigilar(int fd, std::function<void()> alPoderLeer);

  // Runs the loop on the calling thread until detener().
  void ejecutar();
  // Makes ejecutar() return after the task it is running. Safe from any thread; a call made while
  // the loop is not running stops the next ejecutar() before it runs anything.
  void detener();
  // Runs the loop until `condicion` holds (checked between passes) or `plazoSegundos` have passed;
  // whether it held. For tests and tools that wait for one event.
  bool ejecutarHasta(std::function<bool()> condicion, double plazoSegundos);

  struct Estado;

 private:
  void vuelta(std::optional<std::int64_t> limite);

  std::shared_ptr<Estado> estado_;
};

}  // namespace tramola::posix
