#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/intenciones.h"
#include "platform/registro_sistema.h"

namespace tramola {

// One synthetic key press at the HID level: key down, then key up, back to back, each with
// exactly the modifiers `modificadores` (whatever the user holds does not count), with `caracter`
// as the typed text unless it is 0, and marked as the engine's own.
void publicarPulsacion(Eventos& eventos, std::int32_t tecla, Modificadores modificadores,
                       char16_t caracter);

// The small actions that keys trigger: the Dock, "@" on ⌘2, the application of an F key.
// Main thread only.
class AccionesTeclas {
 public:
  AccionesTeclas(Eventos& eventos, EspacioTrabajo& espacio, RegistroSistema& registro,
                 Intenciones& intenciones)
      : eventos_(eventos), espacio_(espacio), registro_(registro), intenciones_(intenciones) {}

  // What a lone tap of Super shows, as the desktop shows it: the Dock, the window overview.
  void mostrarDock();
  // Types "@" whatever the modifiers the user still holds.
  void escribirArroba();
  // Opens, in front, the application installed under `bundleId`; only a log line when there is
  // none.
  void abrirAppTeclaF(const std::string& bundleId);
  // The icon of the application installed under `bundleId`; none when there is none.
  std::optional<std::string> iconoAppTeclaF(const std::string& bundleId) const;

 private:
  Eventos& eventos_;
  EspacioTrabajo& espacio_;
  RegistroSistema& registro_;
  Intenciones& intenciones_;
};

}  // namespace tramola
