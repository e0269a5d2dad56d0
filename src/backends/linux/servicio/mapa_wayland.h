#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backends/linux/servicio/mapa_teclado.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"
#include "platform/vigia_descriptores.h"

struct wl_display;

namespace tramola::linux_ {

// The session's keyboard layout as the Wayland compositor has it: a connection of its own, the
// seat's keyboard, and the keymap the compositor sends on it (at once, and again whenever the
// user changes the layout), compiled by xkbcommon. The layout group follows the compositor's
// modifier events where it sends them; compositors send those only to the client with the
// keyboard focus, which this connection never has, so with several layouts the first one is
// used. Served on the run loop. Main thread only.
class MapaWayland {
 public:
  // On the compositor of WAYLAND_DISPLAY (or `nombre`); none when none answers or it has no
  // keyboard, with the reason in `error`. Waits for the first keymap (a round trip or two).
  static std::unique_ptr<MapaWayland> conectar(VigiaDescriptores& vigia, RegistroSistema& registro,
                                               std::string& error, const char* nombre = nullptr);
  ~MapaWayland();
  MapaWayland(const MapaWayland&) = delete;
  MapaWayland& operator=(const MapaWayland&) = delete;

  // The compositor's current keymap; none until one compiled.
  const MapaTeclado* mapa() const;
  std::uint32_t grupo() const;

  struct Estado;

 private:
  explicit MapaWayland(std::unique_ptr<Estado> estado);
  void leer();

  wl_display* display_ = nullptr;
  std::unique_ptr<Estado> estado_;
  Suscripcion vigilancia_;
};

}  // namespace tramola::linux_
