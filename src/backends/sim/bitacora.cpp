/*
 * Stores effects in call order, or passes them to a sink once one is set, and keeps a running
 * count of live objects per class name. One mutex guards all of it, and the readers return copies,
 * so a result stays valid while other threads go on recording.
 */
#include "backends/sim/bitacora.h"

namespace tramola::sim {

void Bitacora::enviarA(Sumidero sumidero) {
  std::lock_guard l(m_);
  // Effects kept before this call stay in efectos_.
  sumidero_ = std::move(sumidero);
}

void Bitacora::anotar(double t, std::string que, nlohmann::json campos) {
  std::lock_guard l(m_);
  Efecto efecto{t, std::move(que), std::move(campos)};
  // Called under the lock so that effects from several threads reach the sink whole and in order.
  if (sumidero_) {
    // The sink must not call back into this log: the mutex is not recursive and is still held.
    sumidero_(efecto);
  } else {
    efectos_.push_back(std::move(efecto));
  }
}

std::vector<Efecto> Bitacora::efectos() const {
  std::lock_guard l(m_);
  return efectos_;
}

std::vector<Efecto> Bitacora::efectos(std::string_view que) const {
  std::lock_guard l(m_);
  std::vector<Efecto> r;
  for (const auto& e : efectos_) {
    if (e.que == que) r.push_back(e);
  }
  return r;
}

std::size_t Bitacora::cantidad(std::string_view que) const {
  std::lock_guard l(m_);
  std::size_t n = 0;
  for (const auto& e : efectos_) n += e.que == que;
  return n;
}

void Bitacora::nacer(const char* clase) {
  std::lock_guard l(m_);
  ++vivos_[clase];
}

void Bitacora::morir(const char* clase) {
  std::lock_guard l(m_);
  --vivos_[clase];
}

int Bitacora::vivos(std::string_view clase) const {
  std::lock_guard l(m_);
  auto it = vivos_.find(clase);
  return it == vivos_.end() ? 0 : it->second;
}

}  // namespace tramola::sim
