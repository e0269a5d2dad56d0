#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/cola_principal.h"
#include "platform/vigia_descriptores.h"

namespace tramola::posix {

// The main queue of this machine: one thread that sleeps on an epoll descriptor over a timerfd
// armed to the earliest deadline, an eventfd that other threads use to wake it, and the
// descriptors being watched. Tasks run in order of deadline, then of posting. An exception thrown
// by a task is caught and reported on standard error; it never stops the loop.
//
// The loop runs on its own (ejecutar(): the helper daemon, the command-line tools) or is served
// by another loop (the desktop application's, Qt's): that one watches descriptor() and calls
// atender() whenever it reads ready, and sleeps in between.
class BuclePosix final : public ColaPrincipal, public VigiaDescriptores {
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

  // Safe from any thread; the callback runs on the loop. Several watches of one descriptor are
  // each called back.
  Suscripcion vigilar(int fd, std::function<void()> alPoderLeer) override;

  // Runs the loop on the calling thread until detener().
  void ejecutar();
  // Makes ejecutar() return after the task it is running. Safe from any thread; a call made while
  // the loop is not running stops the next ejecutar() before it runs anything.
  void detener();
  // Runs the loop until `condicion` holds (checked between passes) or `plazoSegundos` have passed;
  // whether it held. For tests and tools that wait for one event.
  bool ejecutarHasta(const std::function<bool()>& condicion, double plazoSegundos);

  // A descriptor that reads ready whenever the loop has something to do: a watched descriptor
  // ready, a task or timer due, a post or a stop from another thread. It stays the loop's.
  int descriptor() const;
  // One pass without waiting: calls back the watched descriptors that are ready and runs the
  // tasks that are due; a task posted meanwhile waits for the next pass, and the descriptor
  // reads ready for it. What is not due yet leaves the descriptor quiet until it is.
  void atender();

  struct Estado;

 private:
  void vuelta(int milisegundos);

  std::shared_ptr<Estado> estado_;
};

}  // namespace tramola::posix
