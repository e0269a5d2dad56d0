#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbus/bus_dbus.h"
#include "platform/almacen_preferencias.h"
#include "platform/intenciones.h"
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

// The settings keys that hold the commands set by hand: the window overview's, and the front
// application's windows' (which falls back to the overview's).
struct ClavesOrden {
  std::string vistaGeneral;
  std::string ventanasApp;
};

// The window overview and the front application's windows, on the running desktop. Each request
// goes, in this order of preference, to:
//  1. the command the user set by hand (`claves`), started directly with its arguments;
//  2. GNOME Shell (org.gnome.Shell on the session bus): its overview, for both, since it offers no
//     view of one application's windows;
//  3. KWin (org.kde.kglobalaccel): the "ExposeAll" and "ExposeClass" shortcuts.
// With none of them nothing opens, and one log line says how to set a command.
//
// The lone Super's launcher is the overview, except where the desktop answers that key itself
// (`escritorio`, as $XDG_CURRENT_DESKTOP says): GNOME's opens its own overview, which Tramola does
// not open a second time; KDE Plasma's opens its launcher and no overview, so there only a command
// set by hand runs, asked at each request so that one set later counts. Each desktop's refusal is
// said once.
class VistaGeneralLinux final : public Intenciones {
 public:
  // `direccionSesion`: the session bus to use instead of $DBUS_SESSION_BUS_ADDRESS's.
  VistaGeneralLinux(const AlmacenPreferencias& preferencias, Procesos& procesos,
                    RegistroSistema& registro, ClavesOrden claves, std::string_view escritorio,
                    std::optional<std::string> direccionSesion = std::nullopt)
      : preferencias_(preferencias),
        procesos_(procesos),
        registro_(registro),
        claves_(std::move(claves)),
        super_(superSolaDe(escritorio)),
        direccionSesion_(std::move(direccionSesion)) {}

  // Asks the session bus, without writing anything.
  Impedimento impedimento(Intencion i) override;
  void mostrarVistaGeneral() override { pedir(false); }
  void mostrarVentanasApp() override { pedir(true); }
  void mostrarLanzador() override;

 private:
  enum class Escritorio { ninguno, gnome, kde };
  void pedir(bool ventanasApp);
  std::optional<std::vector<std::string>> ordenPara(bool ventanasApp) const;
  Escritorio escritorio();
  bool lanzar(const std::vector<std::string>& palabras);
  bool pedirGnome();
  bool pedirKde(bool ventanasApp);

  const AlmacenPreferencias& preferencias_;
  Procesos& procesos_;
  RegistroSistema& registro_;
  const ClavesOrden claves_;
  const SuperSola super_;
  std::optional<std::string> direccionSesion_;
  std::optional<BusDbus> bus_;  // opened when first needed, again after a failure
  bool avisado_ = false;        // the "nothing available" line was written
  bool avisadoSuper_ = false;   // the desktop's own lone Super was said
};

}  // namespace tramola::linux_
