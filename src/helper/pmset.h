#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/lecturas_sistema.h"
#include "platform/procesos.h"

namespace tramola {

inline constexpr std::string_view kRutaPmset = "/usr/bin/pmset";

// The power commands through the pmset tool, started directly (never through a shell) and waited
// for.
class Pmset final : public MandosEnergia {
 public:
  explicit Pmset(Procesos& procesos, std::string ruta = std::string(kRutaPmset))
      : procesos_(procesos), ruta_(std::move(ruta)) {}

  // Runs the tool with exactly `args`; true when it exited with status 0.
  bool correrPmset(const std::vector<std::string>& args);
  void desactivarReposo(bool desactivado) override;
  void dormirAhora() override;
  // The idle-sleep minutes that "pmset -g custom" lists for that power source; none when the
  // tool cannot be started or prints no section for it.
  std::optional<std::int64_t> minutosSistema(bool enchufada);

  const std::string& ruta() const { return ruta_; }

 private:
  Procesos& procesos_;
  std::string ruta_;
};

// The minutes in the output of "pmset -g custom" for one power source: the larger of its "sleep"
// and "displaysleep" lines (0 when it has neither); none when the output is not UTF-8 or has no
// section for that source.
std::optional<std::int64_t> minutosEnSalidaPmset(std::string_view salida, bool enchufada);

}  // namespace tramola
