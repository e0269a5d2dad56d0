#pragma once

#include <memory>

#include "backends/linux/x11/ventanas_ewmh.h"
#include "platform/ventanas.h"

namespace tramola::linux_ {

// The window facility on X11, over the window manager's EWMH: the front window is
// _NET_ACTIVE_WINDOW (its process _NET_WM_PID, 0 for a client that names none: the window
// manager's word alone, no process of this machine needed), its number the X window id, its kind
// a _NET_WM_WINDOW_TYPE of DIALOG and _NET_WM_STATE_MODAL; frames are the clients' with their
// decorations, in root coordinates, and are set by one _NET_MOVERESIZE_WINDOW; minimising is
// WM_CHANGE_STATE, full screen _NET_WM_STATE. Main thread only.
class VentanasX11 final : public Ventanas {
 public:
  explicit VentanasX11(VentanasEwmh& ewmh) : ewmh_(ewmh) {}

  VentanaAlFrente alFrente() override;
  std::optional<std::string> titulo(const Ventana& v) override;
  std::optional<Rect> marco(const Ventana& v) override;
  bool fijarMarco(const Ventana& v, const Rect& marco) override;
  bool minimizar(const Ventana& v) override;
  bool fijarPantallaCompleta(const Ventana& v, bool si) override;

  // The handle of an X client window, and the window behind a handle (0 for none).
  Ventana ventana(VentanaX x);
  static VentanaX idDe(const Ventana& v);
  // Handles alive now, for tests that prove an action released what it got.
  int referenciasVivas() const { return *vivas_; }

 private:
  VentanasEwmh& ewmh_;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

}  // namespace tramola::linux_
