#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/x11/eventos_x11.h"
#include "backends/linux/x11/proceso_teclas_x11.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// The tap that may swallow, on X11: passive grabs on the root window, in synchronous keyboard
// mode, of exactly the key presses its owner can take (fijarTeclasDeInteres), each for every
// combination of the lock modifiers. A grabbed press freezes the keyboard until it is answered:
// "swallow" thaws it keeping the press, "pass" hands the press to the focused client as if
// nothing had grabbed it.
//
// The grabs are held by a process of their own (ProcesoTeclasX11), which asks this tap for each
// press on the main queue and waits for the verdict at most `plazo` seconds: past it the press is
// passed, and the tap is disabled until its owner enables it again, told by the time-out
// pseudo-event as the platform's taps are. So a busy, hung or stopped application holds the
// keyboard no longer than that.
//
// A grab that another client holds is refused by the server: one log line names the
// combination, once, and it stays that client's until the keys of interest change.
class CapturaTeclasX11 final : public TapEventos {
 public:
  using Opciones = OpcionesCaptura;

  // Over `proceso`, calling `callback` on the main queue. The tap starts enabled.
  CapturaTeclasX11(ProcesoTeclasX11& proceso, CallbackTap callback, Opciones opciones);
  ~CapturaTeclasX11() override;
  CapturaTeclasX11(const CapturaTeclasX11&) = delete;
  CapturaTeclasX11& operator=(const CapturaTeclasX11&) = delete;

  void habilitar(bool habilitado) override;
  void fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) override;

  // Returns once the grabs the last fijarTeclasDeInteres asked for are in place (at most a few
  // seconds); whether they are.
  bool esperarCapturas();

 private:
  void alPedido(const protocolo_teclas::Pedido& p);

  ProcesoTeclasX11& proceso_;
  CallbackTap callback_;
  Opciones opciones_;
  std::uint64_t generacionPedida_ = 0;
  std::uint64_t generacionHecha_ = 0;
  std::vector<TeclaDeInteres> ajenas_;
};

}  // namespace tramola::linux_
