#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"

namespace tramola {

// The lines about refused connections, at most one per user and minute. A user's first refusal is
// told in full; those that follow within the minute are only counted, and at the end of the minute
// one line gives the count (and the next minute starts counting again). A minute without refusals
// ends that user's quiet spell: the next refusal is told in full again. Anybody can knock on the
// helper's socket as fast as they like; the log must not grow with it.
class AvisosRechazo {
 public:
  static constexpr double kVentana = 60;  // seconds

  AvisosRechazo(ColaPrincipal& cola, RegistroSistema& avisos) : cola_(cola), avisos_(avisos) {}
  AvisosRechazo(const AvisosRechazo&) = delete;
  AvisosRechazo& operator=(const AvisosRechazo&) = delete;

  // A connection of user `uid` (none when the kernel did not say who) was refused for `motivo`.
  void rechazado(std::optional<std::uint32_t> uid, std::string_view motivo);

 private:
  // Keyed by user; none sorts first and stands for an unknown one.
  using Clave = std::optional<std::uint32_t>;
  void programarCierre(Clave uid);
  void cerrarMinuto(Clave uid);

  ColaPrincipal& cola_;
  RegistroSistema& avisos_;
  // Users told in full within the last minute, and how many refusals were left out since.
  std::map<Clave, std::uint64_t> callados_;
  // Minute ends queued for later hold this weakly.
  std::shared_ptr<AvisosRechazo*> yo_ = std::make_shared<AvisosRechazo*>(this);
};

}  // namespace tramola
