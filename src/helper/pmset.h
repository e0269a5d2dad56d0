#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/lecturas_sistema.h"
#include "platform/procesos.h"
#include "platform/registro_sistema.h"

namespace tramola {

inline constexpr std::string_view kRutaPmset = "/usr/bin/pmset";

// How long the helper lets one run of the tool take before it kills it: the helper serves its
// client on the same thread, so a tool that hangs must not hang it too.
inline constexpr int kPlazoPmset = 5;  // seconds

// The power commands through the pmset tool, started directly (never through a shell) and waited
// for. A run that `procesos` had to kill for taking too long gets one line on `avisos`.
class Pmset final : public MandosEnergia {
 public:
  explicit Pmset(Procesos& procesos, std::string ruta = std::string(kRutaPmset),
                 RegistroSistema* avisos = nullptr)
      : procesos_(procesos), ruta_(std::move(ruta)), avisos_(avisos) {}

  // Runs the tool with exactly `args`; true when it exited with status 0.
  bool correrPmset(const std::vector<std::string>& args);
  void desactivarReposo(bool desactivado) override;
  void dormirAhora() override;
  // Whether the last "-a disablesleep" ran and exited with status 0.
  bool controlaReposo() const override { return controla_; }
  // The idle-sleep minutes that "pmset -g custom" lists for that power source; none when the
  // tool cannot be started or prints no section for it.
  std::optional<std::int64_t> minutosSistema(bool enchufada);

  const std::string& ruta() const { return ruta_; }

 private:
  std::optional<ResultadoProceso> correr(const std::vector<std::string>& args,
                                         std::optional<std::size_t> limiteSalida);

  Procesos& procesos_;
  std::string ruta_;
  RegistroSistema* avisos_;
  bool controla_ = true;
};

// The minutes in the output of "pmset -g custom" for one power source: the larger of its "sleep"
// and "displaysleep" lines (0 when it has neither); none when the output is not UTF-8 or has no
// section for that source.
std::optional<std::int64_t> minutosEnSalidaPmset(std::string_view salida, bool enchufada);

}  // namespace tramola
