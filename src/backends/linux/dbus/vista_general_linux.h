#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbus/bus_dbus.h"
#include "platform/almacen_preferencias.h"
#include "platform/dock.h"
#include "platform/procesos.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// `programa` as a path to start: as given when it has a slash, else the first match in $PATH.
std::optional<std::string> buscarPrograma(const std::string& programa);

// What a lone tap of Super already does on the desktops of `escritorio` ($XDG_CURRENT_DESKTOP, a
// list separated by ':'), before Tramola does anything: GNOME opens its window overview, KDE
// Plasma its application launcher; elsewhere nothing.
enum class SuperSola { nada, vistaGeneral, lanzador };
SuperSola superSolaDe(std::string_view escritorio);

// The words of a command typed as one line: split at spaces, with "…" or '…' keeping spaces
// inside one word. No shell ever sees it. None when a quote is left open.
std::optional<std::vector<std::string>> palabrasDeOrden(std::string_view linea);

// The window overview and the front application's windows, on the running desktop. The two
// requests are the overview of all windows (Mission Control) and the windows of the front
// application (App Exposé); each goes, in this order of preference, to:
//  1. the command the user set by hand (TRVistaGeneral, TRVentanasApp; App Exposé falls back to
//     TRVistaGeneral), started directly with its arguments;
//  2. GNOME Shell (org.gnome.Shell on the session bus): its overview, for both requests, since it
//     offers no view of one application's windows;
//  3. KWin (org.kde.kglobalaccel): the "ExposeAll" and "ExposeClass" shortcuts.
// With none of them there is no notifier, and one log line says how to set a command.
class VistaGeneralLinux final : public Dock, private NotificadorDock {
 public:
  // `direccionSesion`: the session bus to use instead of $DBUS_SESSION_BUS_ADDRESS's.
  VistaGeneralLinux(const AlmacenPreferencias& preferencias, Procesos& procesos,
                    RegistroSistema& registro,
                    std::optional<std::string> direccionSesion = std::nullopt)
      : preferencias_(preferencias),
        procesos_(procesos),
        registro_(registro),
        direccionSesion_(std::move(direccionSesion)) {}

  NotificadorDock* buscarNotificador() override;
  // Whether a request would reach an overview now: a command set by hand, or GNOME Shell or KWin
  // on the session bus. Writes nothing.
  bool disponible();
  // Whether the overview is a command set by hand (TRVistaGeneral).
  bool tieneOrdenAMano() const { return ordenPara(false).has_value(); }

 private:
  enum class Escritorio { ninguno, gnome, kde };
  void enviar(std::string_view notificacion, int argumento) override;
  std::optional<std::vector<std::string>> ordenPara(bool appExpose) const;
  Escritorio escritorio();
  bool lanzar(const std::vector<std::string>& palabras);
  bool pedirGnome();
  bool pedirKde(bool appExpose);

  const AlmacenPreferencias& preferencias_;
  Procesos& procesos_;
  RegistroSistema& registro_;
  std::optional<std::string> direccionSesion_;
  std::optional<BusDbus> bus_;  // opened when first needed, again after a failure
  bool avisado_ = false;        // the "nothing available" line was written
};

}  // namespace tramola::linux_
