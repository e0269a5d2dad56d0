/*
 * Limits the log lines about refused connections with a count per user in callados_; each user in
 * the map has one cerrarMinuto queued, which either drops the entry or queues the next.
 */
#include "helper/avisos_rechazo.h"

#include <string>

namespace tramola {
namespace {

std::string quien(std::optional<std::uint32_t> uid) {
  return uid ? "del usuario " + std::to_string(*uid) : "de un usuario desconocido";
}

}  // namespace

void AvisosRechazo::rechazado(std::optional<std::uint32_t> uid, std::string_view motivo) {
  auto [donde, nuevo] = callados_.try_emplace(uid, 0);
  if (!nuevo) {
    ++donde->second;
    return;
  }
  avisos_.escribir("tramola-zevadizi: conexión rechazada: " + std::string(motivo));
  programarCierre(uid);
}

void AvisosRechazo::programarCierre(Clave uid) {
  // yo_ is the only owner, so once this object is gone the lock fails and the queued call does
  // nothing.
  cola_.publicarTras(kVentana, [debil = std::weak_ptr<AvisosRechazo*>(yo_), uid] {
    if (auto yo = debil.lock()) (*yo)->cerrarMinuto(uid);
  });
}

void AvisosRechazo::cerrarMinuto(Clave uid) {
  auto donde = callados_.find(uid);
  if (donde == callados_.end()) return;
  // A quiet minute ends the chain: nothing more is queued.
  if (donde->second == 0) {
    callados_.erase(donde);
    return;
  }
  avisos_.escribir("tramola-zevadizi: otras " + std::to_string(donde->second) + " conexiones " +
                   quien(uid) + " rechazadas en el último minuto (no se anotan una por una)");
  donde->second = 0;
  programarCierre(uid);
}

}  // namespace tramola
