#include "backends/sim/tiempo_sim.h"

namespace tramola::sim {

void ColaSim::encolar(double vence, Pendiente p) {
  std::lock_guard l(m_);
  cola_.emplace(std::pair{vence, orden_++}, std::move(p));
}

void ColaSim::publicar(Tarea tarea) {
  encolar(reloj_.t(), Pendiente{std::move(tarea), 0, nullptr});
}

void ColaSim::publicarTras(double segundos, Tarea tarea) {
  encolar(reloj_.t() + segundos, Pendiente{std::move(tarea), 0, nullptr});
}

Suscripcion ColaSim::temporizadorRepetido(double intervalo, Tarea tarea) {
  // Shared by the entry and the subscription. While a timer's task runs, its entry is out of the
  // map, so this flag is what stops a timer cancelled from its own task from being queued again.
  auto vigente = std::make_shared<bool>(true);
  encolar(reloj_.t() + intervalo, Pendiente{std::move(tarea), intervalo, vigente});
  ++temporizadores_;
  bitacora_.anotar(reloj_.t(), "temporizador", {{"alta", true}, {"intervalo", intervalo}});
  return Suscripcion([this, vigente, intervalo] {
    if (!*vigente) return;
    *vigente = false;
    --temporizadores_;
    bitacora_.anotar(reloj_.t(), "temporizador", {{"alta", false}, {"intervalo", intervalo}});
    std::lock_guard l(m_);
    std::erase_if(cola_, [&](const auto& e) { return e.second.vigente == vigente; });
  });
}

namespace {

class ColaSerieSim final : public ColaSerie {
 public:
  explicit ColaSerieSim(ColaSim& cola) : cola_(cola) {}
  void publicar(Tarea tarea) override {
    // Tasks still waiting when the serial queue is destroyed find the pointer expired and do
    // nothing.
    cola_.publicar([viva = std::weak_ptr<const char>(viva_), t = std::move(tarea)] {
      if (viva.lock()) t();
    });
  }

 private:
  ColaSim& cola_;
  std::shared_ptr<const char> viva_ = std::make_shared<const char>(0);
};

}  // namespace

std::unique_ptr<ColaSerie> ColaSim::crearColaSerie(const std::string&) {
  return std::make_unique<ColaSerieSim>(*this);
}

void ColaSim::avanzar(double segundos) {
  avanzarHasta(reloj_.t() + segundos);
}

void ColaSim::avanzarHasta(double destino) {
  for (;;) {
    double vence;
    Pendiente p;
    {
      std::lock_guard l(m_);
      auto it = cola_.begin();
      if (it == cola_.end() || it->first.first > destino) break;
      vence = it->first.first;
      p = std::move(it->second);
      cola_.erase(it);
    }
    if (p.vigente && !*p.vigente) continue;
    if (vence > reloj_.t()) reloj_.fijar(vence);
    p.tarea();
    if (p.vigente && *p.vigente) {
      const auto siguiente = vence + p.intervalo;
      encolar(siguiente, std::move(p));
    }
  }
  if (destino > reloj_.t()) reloj_.fijar(destino);
}

std::size_t ColaSim::pendientes() const {
  std::lock_guard l(m_);
  return cola_.size();
}

}  // namespace tramola::sim
