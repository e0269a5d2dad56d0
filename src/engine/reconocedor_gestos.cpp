#include "engine/reconocedor_gestos.h"

#include <cmath>
#include <cstring>

namespace tramola {
namespace {

float leerFloat(const std::byte* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

}  // namespace

int ReconocedorGestos::alRecibirCuadro(DispositivoMT, const std::byte* toques,
                                       std::int32_t cantidad, double marcaTiempo) noexcept {
  // A frame that claims fingers but brings no records, or a negative count, is not a frame.
  if (cantidad < 0 || (cantidad > 0 && toques == nullptr)) return 0;
  while (procesando_.test_and_set(std::memory_order_acquire)) {
    // Another trackpad's frame is being processed: it takes well under a microsecond.
  }
  if (cantidad > 0) {
    cuadroConDedos(toques, cantidad, marcaTiempo);
  } else {
    cuadroVacio(marcaTiempo);
  }
  procesando_.clear(std::memory_order_release);
  return 0;
}

void ReconocedorGestos::cuadroConDedos(const std::byte* toques, std::int32_t cantidad,
                                       double marcaTiempo) {
  if (!enCurso_) comenzarSecuencia();
  const Centroide c = centroide(toques, cantidad);
  seguirMaximo(cantidad, c, marcaTiempo);

  // Gestures are judged only with as many fingers as the most seen in the sequence.
  if (cantidad != maxDedos_) return;

  const Desplazamiento d = desplazamiento(c);
  if (d.ax > kHolguraToque || d.ay > kHolguraToque) toqueDescartado_ = true;

  const float borde = 1.0f - ajustes_.zonaBrillo();
  // In this order: a step in this frame already rules out the song and Mission Control.
  pasoEscalonado(cantidad, c.y, d, borde);
  cambioDeCancion(cantidad, d);
  missionControl(cantidad, d, borde);
}

void ReconocedorGestos::comenzarSecuencia() {
  enCurso_ = true;
  gestoHecho_ = false;
  toqueDescartado_ = false;
  maxDedos_ = 0;
}

ReconocedorGestos::Centroide ReconocedorGestos::centroide(const std::byte* toques,
                                                          std::int32_t cantidad) {
  float sumaX = 0;
  float sumaY = 0;
  for (std::int32_t i = 0; i < cantidad; ++i) {
    const std::byte* registro = toques + static_cast<std::size_t>(i) * kBytesPorToque;
    sumaX += leerFloat(registro + kDesplazamientoX);
    sumaY += leerFloat(registro + kDesplazamientoY);
  }
  const auto n = static_cast<float>(cantidad);
  return {sumaX / n, sumaY / n};
}

// Follows the most fingers of the sequence, publishes it, and rules out a tap that has too many
// fingers or has lasted too long.
void ReconocedorGestos::seguirMaximo(std::int32_t cantidad, Centroide c, double marcaTiempo) {
  if (cantidad > maxDedos_) {
    // Each new finger restarts the tap clock and the start position.
    maxDedos_ = cantidad;
    tiempoInicio_ = marcaTiempo;
    inicioX_ = c.x;
    inicioY_ = c.y;
    referenciaY_ = c.y;
  }
  if (maxDedos_ >= kDedosSinToque) toqueDescartado_ = true;
  dedosActuales_.store(maxDedos_, std::memory_order_relaxed);
  if (marcaTiempo - tiempoInicio_ > kVentanaToque) toqueDescartado_ = true;
}

ReconocedorGestos::Desplazamiento ReconocedorGestos::desplazamiento(Centroide c) const {
  const float dx = c.x - inicioX_;
  const float dy = c.y - inicioY_;
  return {dx, dy, std::fabs(dx), std::fabs(dy)};
}

// Volume or brightness, one step per further 0.08 of vertical travel, for as long as the fingers
// keep moving.
void ReconocedorGestos::pasoEscalonado(std::int32_t cantidad, float cy, Desplazamiento d,
                                       float borde) {
  const bool volumen = cantidad == 4 && ajustes_.gestoVolumen();
  const bool brillo = cantidad == 3 && inicioX_ >= borde && ajustes_.gestoBrillo();
  if ((volumen || brillo) && d.ay > d.ax) {
    const float paso = cy - referenciaY_;
    if (std::fabs(paso) >= kPasoEscalonado) {
      namespace tm = tecla_multimedia;
      const bool arriba = paso > 0;
      if (volumen) {
        sumidero_.recibir(TeclaMultimedia{arriba ? tm::kSubirVolumen : tm::kBajarVolumen});
      } else {
        sumidero_.recibir(TeclaMultimedia{arriba ? tm::kSubirBrillo : tm::kBajarBrillo});
      }
      referenciaY_ += arriba ? kPasoEscalonado : -kPasoEscalonado;
      gestoHecho_ = true;
    }
  }
}

// Once per sequence, and not after a volume step.
void ReconocedorGestos::cambioDeCancion(std::int32_t cantidad, Desplazamiento d) {
  if (d.ax >= kRecorridoCancion && d.ay <= d.ax && cantidad == 4 && ajustes_.gestoCanciones() &&
      !gestoHecho_) {
    const bool derecha = d.dx > 0;
    sumidero_.recibir(TeclaMultimedia{derecha == ajustes_.cancionesIzquierdaSiguiente()
                                          ? tecla_multimedia::kAnterior
                                          : tecla_multimedia::kSiguiente});
    gestoHecho_ = true;
  }
}

// Up opens Mission Control, down App Exposé; outside the brightness zone, once per sequence.
void ReconocedorGestos::missionControl(std::int32_t cantidad, Desplazamiento d, float borde) {
  if (cantidad == 3 && d.ay > d.ax && inicioX_ < borde && ajustes_.gestoMissionControl() &&
      !gestoHecho_ && d.ay >= kRecorridoMissionControl) {
    sumidero_.recibir(MissionControl{d.dy < 0});
    gestoHecho_ = true;
  }
}

void ReconocedorGestos::cuadroVacio(double marcaTiempo) {
  if (enCurso_ && !toqueDescartado_ && !gestoHecho_) {
    const double duracion = marcaTiempo - tiempoInicio_;
    if (duracion <= kVentanaToque) {
      if (maxDedos_ == 3 && ajustes_.gestoClickMedio()) sumidero_.recibir(ClickMedio{});
      if (maxDedos_ == 4 && ajustes_.gestoPausa())
        sumidero_.recibir(TeclaMultimedia{tecla_multimedia::kReproducirPausar});
    }
  }
  if (dedosActuales_.load(std::memory_order_relaxed) >= 3) {
    // Wall-clock time, which is what the taps compare against; not the frame's timestamp.
    ultimoLevantamiento_.store(reloj_.ahora(), std::memory_order_relaxed);
  }
  dedosActuales_.store(0, std::memory_order_relaxed);
  enCurso_ = false;
}

}  // namespace tramola
