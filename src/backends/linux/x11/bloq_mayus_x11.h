#pragma once

#include <cstdint>
#include <optional>

#include "backends/linux/x11/proceso_teclas_x11.h"
#include "platform/demora_bloq_mayus.h"

namespace tramola::linux_ {

// Caps Lock without delay on X11. X has no activation delay to remove; what users meet instead
// is that XKB turns the lock off when the key goes up, so a fast typist who presses the next
// letter before letting Caps Lock up gets "CApitalization". With no delay asked for (0), a
// passive grab of the Caps Lock key, in synchronous mode, answers each press at once: the lock
// the press found on is turned off there and then (XkbLockModifiers), before the keyboard moves
// on, and the press and its release go to no client. So Caps Lock toggles on press in both
// directions. With the system's delay (75) the grab is let go and the keymap is as it was.
//
// The grab is held and answered by the process that holds the key grabs (ProcesoTeclasX11),
// which needs nothing of the application for it: a busy or stopped application never holds the
// keyboard, and a dead one takes the grab with that process. Main thread only.
class BloqMayusX11 final : public DemoraBloqMayus {
 public:
  explicit BloqMayusX11(ProcesoTeclasX11& proceso);
  ~BloqMayusX11() override;
  BloqMayusX11(const BloqMayusX11&) = delete;
  BloqMayusX11& operator=(const BloqMayusX11&) = delete;

  void fijar(std::int64_t valor) override;
  // Whether the grab is in force now (once the process has answered the last fijar).
  bool activo();

 private:
  ProcesoTeclasX11& proceso_;
  bool pedido_ = false;
  std::optional<bool> activo_;  // none until the process answers the last fijar
};

}  // namespace tramola::linux_
