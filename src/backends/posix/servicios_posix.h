#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/servicios.h"

namespace tramola::posix {

// "<config folder>/autostart/tramola.desktop": the desktop starts what it finds there at login.
std::string rutaEntradaArranque();

// `ruta` as one argument of a desktop entry's Exec key, escaped for the key's string value too:
// quoted when it holds a reserved character, "%" doubled.
std::string argumentoExec(std::string_view ruta);

// The value of the Exec key of the installed desktop entry "tramola.desktop", found where the
// desktop looks for applications ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS, under
// "applications"), as written there; none when no installed entry has one.
std::optional<std::string> execEntradaInstalada();

// The login item as an XDG autostart entry. Registering writes the entry atomically; an existing
// entry counts as enabled.
class ServiciosPosix final : public ServiciosSistema {
 public:
  // `ejecutable` is the program the entry starts. By default the entry starts exactly what the
  // installed desktop entry starts, and a copy that was never installed starts itself.
  explicit ServiciosPosix(std::optional<std::string> ejecutable = std::nullopt)
      : ejecutable_(std::move(ejecutable)) {}

  EstadoServicio estadoArranque() override;
  std::optional<Error> registrarArranque() override;
  std::optional<Error> desregistrarArranque() override;

  // At start: an entry this program wrote that starts something other than the installed desktop
  // entry (written by a copy run from its build folder, before the package was installed) is
  // written again with the installed entry's command, so that the login starts what the menu
  // starts. An entry edited by hand, or with no installed entry, is left alone. The log line when
  // it was written again (or could not be), none otherwise.
  std::optional<std::string> renovarArranque();

 private:
  std::optional<std::string> ejecutable_;
};

}  // namespace tramola::posix
