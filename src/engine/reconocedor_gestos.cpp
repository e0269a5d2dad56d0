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
  if (!enCurso_) {
    enCurso_ = true;
    gestoHecho_ = false;
    toqueDescartado_ = false;
    maxDedos_ = 0;
  }

  float sumaX = 0;
  float sumaY = 0;
  for (std::int32_t i = 0; i < cantidad; ++i) {
    const std::byte* registro = toques + static_cast<std::size_t>(i) * kBytesPorToque;
    sumaX += leerFloat(registro + kDesplazamientoX);
    sumaY += leerFloat(registro + kDesplazamientoY);
  }
  const auto n = static_cast<float>(cantidad);
  const float cx = sumaX / n;
  const float cy = sumaY / n;

  if (cantidad > maxDedos_) {
    // Each new finger restarts the tap clock and the start position.
    maxDedos_ = cantidad;
    tiempoInicio_ = marcaTiempo;
    inicioX_ = cx;
    inicioY_ = cy;
    referenciaY_ = cy;
  }
  if (maxDedos_ >= kDedosSinToque) toqueDescartado_ = true;
  dedosActuales_.store(maxDedos_, std::memory_order_relaxed);
  if (marcaTiempo - tiempoInicio_ > kVentanaToque) toqueDescartado_ = true;

  // Gestures are judged only with as many fingers as the most seen in the sequence.
  if (cantidad != maxDedos_) return;

  const float dx = cx - inicioX_;
  const float dy = cy - inicioY_;
  const float ax = std::fabs(dx);
  const float ay = std::fabs(dy);
  if (ax > kHolguraToque || ay > kHolguraToque) toqueDescartado_ = true;

  const float borde = 1.0f - ajustes_.zonaBrillo();

  // Volume or brightness, one step per further 0.08 of vertical travel, for as long as the
  // fingers keep moving.
  const bool volumen = cantidad == 4 && ajustes_.gestoVolumen();
  const bool brillo = cantidad == 3 && inicioX_ >= borde && ajustes_.gestoBrillo();
  if ((volumen || brillo) && ay > ax) {
    const float paso = cy - referenciaY_;
    if (std::fabs(paso) >= kPasoEscalonado) {
      namespace tm = tecla_multimedia;
      const bool arriba = paso > 0;
      if (volumen) {
        despacharTecla(arriba ? tm::kSubirVolumen : tm::kBajarVolumen);
      } else {
        despacharTecla(arriba ? tm::kSubirBrillo : tm::kBajarBrillo);
      }
      referenciaY_ += arriba ? kPasoEscalonado : -kPasoEscalonado;
      gestoHecho_ = true;
    }
  }

  // Song: once per sequence, and not after a volume step.
  if (ax >= kRecorridoCancion && ay <= ax && cantidad == 4 && ajustes_.gestoCanciones() &&
      !gestoHecho_) {
    const bool derecha = dx > 0;
    despacharTecla(derecha == ajustes_.cancionesIzquierdaSiguiente()
                       ? tecla_multimedia::kAnterior
                       : tecla_multimedia::kSiguiente);
    gestoHecho_ = true;
  }

  // Mission Control (up) or App Exposé (down), outside the brightness zone, once per sequence.
  if (cantidad == 3 && ay > ax && inicioX_ < borde && ajustes_.gestoMissionControl() &&
      !gestoHecho_ && ay >= kRecorridoMissionControl) {
    despacharMissionControl(dy < 0);
    gestoHecho_ = true;
  }
}

void ReconocedorGestos::cuadroVacio(double marcaTiempo) {
  if (enCurso_ && !toqueDescartado_ && !gestoHecho_) {
    const double duracion = marcaTiempo - tiempoInicio_;
    if (duracion <= kVentanaToque) {
      if (maxDedos_ == 3 && ajustes_.gestoClickMedio()) despacharClickMedio();
      if (maxDedos_ == 4 && ajustes_.gestoPausa())
        despacharTecla(tecla_multimedia::kReproducirPausar);
    }
  }
  if (dedosActuales_.load(std::memory_order_relaxed) >= 3) {
    // Wall-clock time, which is what the taps compare against; not the frame's timestamp.
    ultimoLevantamiento_.store(reloj_.ahora(), std::memory_order_relaxed);
  }
  dedosActuales_.store(0, std::memory_order_relaxed);
  enCurso_ = false;
}

void ReconocedorGestos::despacharTecla(std::uint32_t tipo) {
  auto& a = acciones_;
  despachador_.despacharAccion(
      Accion{"teclaMultimedia", {{"tipo", tipo}}, [&a, tipo] { a.teclaMultimedia(tipo); }});
}

void ReconocedorGestos::despacharClickMedio() {
  auto& a = acciones_;
  despachador_.despacharAccion(
      Accion{"clickMedioSintetico", {}, [&a] { a.clickMedioSintetico(); }});
}

void ReconocedorGestos::despacharMissionControl(bool appExpose) {
  auto& a = acciones_;
  despachador_.despacharAccion(Accion{"abrirMissionControl",
                                      {{"appExpose", appExpose}},
                                      [&a, appExpose] { a.abrirMissionControl(appExpose); }});
}

}  // namespace tramola
