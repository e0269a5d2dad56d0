#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "backends/sim/bitacora.h"
#include "platform/cola_principal.h"
#include "platform/reloj.h"

namespace tramola::sim {

// 2026-01-01T00:00:00Z on the 2001 epoch: virtual time 0 is this wall-clock instant.
inline constexpr double kInicioPared = 788918400.0;

// Virtual time. Only the main queue moves it.
class RelojSim final : public Reloj {
 public:
  double ahora() const override { return kInicioPared + t(); }
  double monotonico() const override { return t(); }
  double t() const { return t_.load(std::memory_order_relaxed); }
  void fijar(double t) { t_.store(t, std::memory_order_relaxed); }

 private:
  std::atomic<double> t_{0.0};
};

// The main queue on virtual time: nothing runs until avanzar() is called, and then every task
// that falls due runs at its own time, in order of time and then of posting.
class ColaSim final : public ColaPrincipal {
 public:
  ColaSim(RelojSim& reloj, Bitacora& bitacora) : reloj_(reloj), bitacora_(bitacora) {}

  void publicar(Tarea tarea) override;
  void publicarTras(double segundos, Tarea tarea) override;
  Suscripcion temporizadorRepetido(double intervalo, Tarea tarea) override;
  // The desktop has one thread: a serial queue's tasks go to this queue, in their posting order.
  std::unique_ptr<ColaSerie> crearColaSerie(const std::string& etiqueta) override;

  // Runs everything due up to now + segundos, then leaves the clock there.
  void avanzar(double segundos);
  void avanzarHasta(double t);
  std::size_t pendientes() const;
  int temporizadores() const { return temporizadores_; }

 private:
  struct Pendiente {
    Tarea tarea;
    double intervalo = 0;           // > 0 for a repeating timer
    std::shared_ptr<bool> vigente;  // timers only
  };
  void encolar(double vence, Pendiente p);

  RelojSim& reloj_;
  Bitacora& bitacora_;
  mutable std::mutex m_;
  std::uint64_t orden_ = 0;
  std::map<std::pair<double, std::uint64_t>, Pendiente> cola_;
  int temporizadores_ = 0;
};

}  // namespace tramola::sim
