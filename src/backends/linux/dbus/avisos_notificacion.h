#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cola_principal.h"
#include "platform/panel_aviso.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// The notice bubble as a desktop notification (org.freedesktop.Notifications on the session
// bus), for a Wayland desktop, where a regular client cannot place a window of its own over the
// others: the same title and detail, shown by the desktop's notification service where it puts
// its notifications, for as long as the bubble would be. Transient (kept out of the desktop's
// history) and of low urgency. Nothing waits for the service: each request is sent and its answer
// read on the run loop (`vigia`), so a hung service holds nothing; one that is not there says so
// in one log line. Main thread only.
class PanelesAvisoNotificacion final : public PanelesAviso {
 public:
  // How long the desktop keeps it if Tramola goes away before taking it down, in ms.
  static constexpr std::int32_t kCaducidad = 5000;

  // `direccionSesion`: the session bus to use instead of $DBUS_SESSION_BUS_ADDRESS's.
  PanelesAvisoNotificacion(ColaPrincipal& cola, VigiaDescriptores& vigia, RegistroSistema& registro,
                           std::optional<std::string> direccionSesion = std::nullopt);
  ~PanelesAvisoNotificacion() override;

  // The marco is the desktop's to choose: unused.
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso& contenido, Rect marco) override;

  struct Conexion;

 private:
  ColaPrincipal& cola_;
  std::shared_ptr<Conexion> conexion_;
};

}  // namespace tramola::linux_
