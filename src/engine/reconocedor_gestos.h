#pragma once

#include <atomic>
#include <cstdint>

#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "platform/multitouch.h"
#include "platform/reloj.h"

namespace tramola {

// Recogniser constants, in normalized trackpad units and seconds.
inline constexpr double kVentanaToque = 0.3;
inline constexpr float kHolguraToque = 0.05f;
inline constexpr std::int32_t kDedosSinToque = 5;
inline constexpr float kPasoEscalonado = 0.08f;
inline constexpr float kRecorridoCancion = 0.15f;
inline constexpr float kRecorridoMissionControl = 0.12f;

// Turns the contact frames of every trackpad into gestures, and publishes the two values the
// taps read to hold back the system's scrolling while a gesture runs. One instance for all
// trackpads: frames of two trackpads touched at once mix into one touch sequence.
class ReconocedorGestos final : public ReceptorCuadros {
 public:
  ReconocedorGestos(const AjustesMotor& ajustes, const Reloj& reloj, SumideroGestos& sumidero)
      : ajustes_(ajustes), reloj_(reloj), sumidero_(sumidero) {}

  // Runs on the framework's thread. Frames are processed one at a time, in arrival order; it
  // never waits for the main thread, and only the sink, when a gesture fires, may allocate.
  int alRecibirCuadro(DispositivoMT dispositivo, const std::byte* toques, std::int32_t cantidad,
                      double marcaTiempo) noexcept override;

  // The most fingers of the touch in progress, 0 when no finger is down. Any thread.
  std::int32_t dedosActuales() const noexcept {
    return dedosActuales_.load(std::memory_order_relaxed);
  }
  // Wall-clock time at which the last touch of three or more fingers ended. Any thread.
  double ultimoLevantamiento() const noexcept {
    return ultimoLevantamiento_.load(std::memory_order_relaxed);
  }

  // The touch sequence as the last frame left it, for tools that explain what the recogniser
  // decided. Only on the thread that delivers the frames.
  struct Estado {
    bool enCurso;
    bool toqueDescartado;
    bool gestoHecho;
    std::int32_t maxDedos;
    double tiempoInicio;
    float inicioX;
    float inicioY;
  };
  Estado estado() const noexcept {
    return {enCurso_, toqueDescartado_, gestoHecho_, maxDedos_, tiempoInicio_, inicioX_, inicioY_};
  }

 private:
  struct Centroide {
    float x;
    float y;
  };
  // From the position at which the most fingers of the sequence landed.
  struct Desplazamiento {
    float dx;
    float dy;
    float ax;  // |dx|
    float ay;  // |dy|
  };

  void cuadroConDedos(const std::byte* toques, std::int32_t cantidad, double marcaTiempo);
  void cuadroVacio(double marcaTiempo);
  void comenzarSecuencia();
  static Centroide centroide(const std::byte* toques, std::int32_t cantidad);
  void seguirMaximo(std::int32_t cantidad, Centroide c, double marcaTiempo);
  Desplazamiento desplazamiento(Centroide c) const;
  void pasoEscalonado(std::int32_t cantidad, float cy, Desplazamiento d, float borde);
  void cambioDeCancion(std::int32_t cantidad, Desplazamiento d);
  void missionControl(std::int32_t cantidad, Desplazamiento d, float borde);

  const AjustesMotor& ajustes_;
  const Reloj& reloj_;
  SumideroGestos& sumidero_;

  // Touched only while processing a frame.
  bool enCurso_ = false;
  bool toqueDescartado_ = false;
  bool gestoHecho_ = false;
  std::int32_t maxDedos_ = 0;
  double tiempoInicio_ = 0;
  float inicioX_ = 0;
  float inicioY_ = 0;
  float referenciaY_ = 0;

  std::atomic<std::int32_t> dedosActuales_{0};
  std::atomic<double> ultimoLevantamiento_{0};
  // Serialises frames that a backend delivers from several threads at once.
  std::atomic_flag procesando_ = ATOMIC_FLAG_INIT;
};

}  // namespace tramola
