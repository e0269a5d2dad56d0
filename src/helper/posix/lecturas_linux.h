#pragma once

#include <string>

#include "helper/lecturas_sistema.h"

namespace tramola::posix {

// Where the kernel shows the lid switches and the power supplies; other roots serve for tests.
struct RaicesLinux {
  std::string tapas = "/proc/acpi/button/lid";
  std::string fuentes = "/sys/class/power_supply";
};

// The readings on Linux. The lid comes from ACPI's button state ("state: closed" in any lid
// closes it), the power source and the charge from the power-supply class; idle time, the
// system's sleep minutes and other programs' requests to stay awake are not read here yet and
// answer their fallbacks.
class LecturasLinux final : public LecturasSistema {
 public:
  explicit LecturasLinux(RaicesLinux raices = {}) : raices_(std::move(raices)) {}

  bool leerTapaCerrada() override;
  // On external power when any mains or USB supply is online; with no such supply, when no
  // battery is discharging. The charge is the last battery's (in name order) that reports one,
  // as `capacity` or as `energy_now`/`energy_full` or `charge_now`/`charge_full`.
  // Supplies of attached devices (a mouse's battery) do not count.
  Energia leerEnergia() override;
  double leerSegundosSinUso() override { return 0; }
  std::optional<std::int64_t> minutosSistema(bool) override { return std::nullopt; }
  bool leerOtraAppPideDespierta() override { return false; }

 private:
  RaicesLinux raices_;
};

}  // namespace tramola::posix
