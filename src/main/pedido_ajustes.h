#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/posix/bucle_posix.h"

namespace tramola {

// `tramola ajustes` reaches the running copy over a Unix socket of the user's own: in
// $XDG_RUNTIME_DIR (private to the user by the login manager) or else in a folder /tmp/tramola-UID
// that this user owns and no one else may enter. None when neither can be had, with the reason.
std::optional<std::string> rutaPedidoAjustes(std::string& motivo);

// The running copy's end: each request from a process of the same user calls `alPedir` on the
// loop, then is answered. A socket left by a copy that died is replaced; the file is removed when
// the server goes.
class ServidorAjustes {
 public:
  static std::unique_ptr<ServidorAjustes> escuchar(posix::BuclePosix& bucle,
                                                   const std::string& ruta,
                                                   std::function<void()> alPedir,
                                                   std::string& motivo);
  ~ServidorAjustes();
  ServidorAjustes(const ServidorAjustes&) = delete;
  ServidorAjustes& operator=(const ServidorAjustes&) = delete;

 private:
  ServidorAjustes(int fd, std::string ruta) : fd_(fd), ruta_(std::move(ruta)) {}
  void atender();

  int fd_;
  std::string ruta_;
  std::function<void()> alPedir_;
  Suscripcion vigilancia_;
};

// Asks the copy listening at `ruta` to show its settings window; false when none answered.
bool pedirAjustes(const std::string& ruta);

}  // namespace tramola
