#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instancia_app.h"
#include "platform/permiso_accesibilidad.h"

namespace tramola::posix {

// The identifier of the application that a process runs, from its executable (the target of
// /proc/PID/exe) and its arguments after the program name; none when it is not a copy of
// Tramola's application.
//
// An executable named `tramola`, or after the current identifier, is this version; one named
// after the former identifier is a former version (package formats that name programs by
// identifier install them so). A file replaced while it runs (" (deleted)" after the path) still
// counts. Only the application counts, not its one-shot commands: with no arguments, or with
// `escritorio` or `ajustes` first.
std::optional<std::string> identificadorDeProceso(std::string_view ejecutable,
                                                  const std::vector<std::string>& argumentos);

// This process on a POSIX machine: the running copies are read from /proc, among the processes
// of the same user; the version is the build's. No update package is carried, so this is a
// development copy as far as updates go.
class InstanciaPosix final : public InstanciaApp {
 public:
  // `proc`: where the process table is mounted.
  explicit InstanciaPosix(std::string proc = "/proc") : proc_(std::move(proc)) {}
  std::int32_t pid() const override;
  std::vector<AppEnEjecucion> aplicaciones() const override;
  std::optional<std::string> versionCorta() const override;
  std::string clavePublicaActualizaciones() const override { return {}; }
  bool hayVariableEntorno(std::string_view nombre) const override;

 private:
  std::string proc_;
};

// Linux has no per-application Accessibility permission: any program of the session may post
// input through XTest and read other windows, so the permission is always granted and there is
// nothing to ask.
class PermisoPosix final : public PermisoAccesibilidad {
 public:
  bool concedido() override { return true; }
  void pedir() override {}
};

}  // namespace tramola::posix
