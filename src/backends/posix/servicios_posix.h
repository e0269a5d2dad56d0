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

// The login item as an XDG autostart entry. Registering writes the entry atomically; an existing
// entry counts as enabled.
class ServiciosPosix final : public ServiciosSistema {
 public:
  // `ejecutable` is the program the entry starts; by default the running one.
  explicit ServiciosPosix(std::optional<std::string> ejecutable = std::nullopt)
      : ejecutable_(std::move(ejecutable)) {}

  EstadoServicio estadoArranque() override;
  std::optional<Error> registrarArranque() override;
  std::optional<Error> desregistrarArranque() override;

 private:
  std::optional<std::string> ejecutable_;
};

}  // namespace tramola::posix
