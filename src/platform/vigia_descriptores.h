#pragma once

#include <functional>

#include "platform/suscripcion.h"

namespace tramola {

// Descriptors served where every other task runs: a socket, a pipe, an inotify watch or a bus
// connection is read on the main queue, without a thread of its own. On a POSIX machine the run
// loop is also this; the simulated desktop has no real descriptors and runs on virtual time.
class VigiaDescriptores {
 public:
  virtual ~VigiaDescriptores() = default;
  // Calls `alPoderLeer` on the main queue whenever `fd` is readable, hung up or in error, until
  // the handle is dropped (also allowed from inside the callback). The callback must consume what
  // made the descriptor ready, or drop the handle, or it is called again at once. The descriptor
  // stays the caller's; close it only after dropping the handle. A descriptor that cannot be
  // watched (closed, or a plain file) is reported in one log line and never called back.
  virtual Suscripcion vigilar(int fd, std::function<void()> alPoderLeer) = 0;
};

}  // namespace tramola
