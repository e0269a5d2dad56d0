#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/espacio_trabajo.h"

namespace tramola {

// The identifiers under which a copy of the application runs: this one's, then the former
// versions'.
inline constexpr const char* kIdentificadorApp = "com.quorvane.Tramola";
inline constexpr const char* kIdentificadorAnterior = "com.belmoro.tramola";

// This process as one copy of the application: who it is, what its package says about it, and
// which other applications the system runs beside it.
class InstanciaApp {
 public:
  virtual ~InstanciaApp() = default;
  virtual std::int32_t pid() const = 0;
  // The running applications of this user, in the system's order, this process included; each
  // with the identifier of its package where it has one.
  virtual std::vector<AppEnEjecucion> aplicaciones() const = 0;
  // The version shown to the user ("1.4.2"); none when the package does not say.
  virtual std::optional<std::string> versionCorta() const = 0;
  // The public key that verifies the update feed, as the package carries it; empty when it
  // carries none (a development copy).
  virtual std::string clavePublicaActualizaciones() const = 0;
  // Whether the process environment holds a variable of that name, whatever its value.
  virtual bool hayVariableEntorno(std::string_view nombre) const = 0;
};

// Whether another copy of the application, of this version or a former one, runs beside this
// process.
inline bool hayOtraCopia(const InstanciaApp& instancia) {
  const auto propio = instancia.pid();
  for (const auto& app : instancia.aplicaciones()) {
    if (app.pid == propio) continue;
    const std::string id = app.bundleId.value_or("");
    if (id == kIdentificadorApp || id == kIdentificadorAnterior) return true;
  }
  return false;
}

}  // namespace tramola
