#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/eventos_x11.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// The tap that may swallow, on X11: passive grabs on the root window, in synchronous keyboard
// mode, of exactly the key presses its owner can take (fijarTeclasDeInteres), each for every
// combination of the lock modifiers. A grabbed press freezes the keyboard until it is answered:
// "swallow" thaws it keeping the press and its release (AsyncKeyboard), "pass" hands the press to
// the focused client as if nothing had grabbed it (ReplayKeyboard).
//
// The grabs are served on an X connection and a thread of their own, which hand each press to
// the callback on the main queue and wait for the verdict at most `plazo` seconds: past it the
// press is passed, and the tap is disabled until its owner enables it again, told by the
// time-out pseudo-event as the platform's taps are. So a busy main thread holds the keyboard no
// longer than that, and a process that dies takes its grabs with its connection.
//
// A grab that another client holds is refused by the server: one log line names the
// combination, once, and it is not tried again until the keys of interest or the keymap change.
class CapturaTeclasX11 final : public TapEventos {
 public:
  using Opciones = OpcionesCaptura;

  // On the display `pantalla`, calling `callback` on `cola` (the main queue); `diario` tells
  // Tramola's own posted keys, which get the engine's marker. None when the display cannot be
  // opened, with the reason in `error`. The tap starts enabled.
  static std::unique_ptr<CapturaTeclasX11> crear(const std::string& pantalla, ColaPrincipal& cola,
                                                 RegistroSistema& registro, DiarioPropio& diario,
                                                 CallbackTap callback, Opciones opciones,
                                                 std::string& error);
  ~CapturaTeclasX11() override;
  CapturaTeclasX11(const CapturaTeclasX11&) = delete;
  CapturaTeclasX11& operator=(const CapturaTeclasX11&) = delete;

  void habilitar(bool habilitado) override;
  void fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) override;

  // Returns once the serving thread has grabbed what the last fijarTeclasDeInteres asked for.
  void esperarCapturas();

  struct Estado;

 private:
  explicit CapturaTeclasX11(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
  std::shared_ptr<Estado> estado_;
};

}  // namespace tramola::linux_
