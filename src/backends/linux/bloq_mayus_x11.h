#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/demora_bloq_mayus.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Caps Lock without delay on X11. X has no activation delay to remove; what users meet instead
// is that XKB turns the lock off when the key goes up, so a fast typist who presses the next
// letter before letting Caps Lock up gets "CApitalization". With no delay asked for (0), a
// passive grab of the Caps Lock key, in synchronous mode, answers each press at once: the lock
// the press found on is turned off there and then (XkbLockModifiers), before the keyboard moves
// on, and the press and its release go to no client. So Caps Lock toggles on press in both
// directions. With the system's delay (75) the grab is let go and the keymap is as it was.
//
// The grab is served on an X connection and a thread of its own, so a busy main thread never
// holds the keyboard; a dead process takes it with its connection.
class BloqMayusX11 final : public DemoraBloqMayus {
 public:
  // On the display `pantalla`. Main thread only.
  BloqMayusX11(std::string pantalla, RegistroSistema& registro);
  ~BloqMayusX11() override;
  BloqMayusX11(const BloqMayusX11&) = delete;
  BloqMayusX11& operator=(const BloqMayusX11&) = delete;

  void fijar(std::int64_t valor) override;
  // Whether the grab is in force now.
  bool activo() const;

  struct Estado;

 private:
  void detener();

  std::string pantalla_;
  RegistroSistema& registro_;
  std::unique_ptr<Estado> estado_;
  bool avisado_ = false;
};

}  // namespace tramola::linux_
