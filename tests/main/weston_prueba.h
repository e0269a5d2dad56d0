#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_::prueba {

inline constexpr const char* kWeston = "/usr/bin/weston";

// A headless Weston with its socket in a runtime folder of its own; stopped (SIGTERM, by pid)
// with the object.
class Weston {
 public:
  Weston()
      : runtime_(carpeta_.ruta() + "/run"),
        socket_("tramola-prueba"),
        hijo_(crearRuntime()
                  ? std::vector<std::string>{kWeston, "--backend=headless-backend.so",
                                             "--socket=" + socket_, "--idle-time=0", "--no-config"}
                  : std::vector<std::string>{"/bin/false"},
              {"XDG_RUNTIME_DIR=" + runtime_}, false, true) {
    listo_ = esperarQue([&] { return ::access((runtime_ + "/" + socket_).c_str(), F_OK) == 0; });
  }
  bool listo() const { return listo_; }
  const std::string& runtime() const { return runtime_; }
  const std::string& socket() const { return socket_; }
  const std::string& carpeta() const { return carpeta_.ruta(); }
  // Its socket as WAYLAND_DISPLAY can name it from any runtime folder.
  std::string rutaSocket() const { return runtime_ + "/" + socket_; }
  // Ends the compositor now, as when a session ends.
  void detener() { hijo_.terminar(); }

 private:
  bool crearRuntime() { return ::mkdir(runtime_.c_str(), 0700) == 0; }

  posix::prueba::CarpetaTemporal carpeta_;
  std::string runtime_, socket_;
  Hijo hijo_;
  bool listo_ = false;
};

}  // namespace tramola::linux_::prueba
