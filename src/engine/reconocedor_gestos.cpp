#include "engine/reconocedor_gestos.h"

#include <algorithm>
#include <cmath>

namespace tramola {
std::string_view nombreRegla(Regla r) {
  switch (r) {
    case Regla::ninguna:
      return "ninguna";
    case Regla::pocosDedos:
      return "pocosDedos";
    case Regla::cincoDedos:
      return "cincoDedos";
    case Regla::interruptorApagado:
      return "interruptorApagado";
    case Regla::lento:
      return "lento";
    case Regla::deriva:
      return "deriva";
    case Regla::cambioDedos:
      return "cambioDedos";
    case Regla::fueraZonaBrillo:
      return "fueraZonaBrillo";
    case Regla::recorridoCorto:
      return "recorridoCorto";
    case Regla::sinGesto:
      return "sinGesto";
  }
  return "?";
}

void ReconocedorGestos::alRecibirCuadro(DispositivoMT, std::span<const Dedo> dedos,
                                        double marcaTiempo) noexcept {
  while (procesando_.test_and_set(std::memory_order_acquire)) {
    // Another trackpad's frame is being processed: it takes well under a microsecond.
  }
  if (!dedos.empty()) {
    cuadroConDedos(dedos, marcaTiempo);
  } else {
    cuadroVacio(marcaTiempo);
  }
  procesando_.clear(std::memory_order_release);
}

void ReconocedorGestos::cuadroConDedos(std::span<const Dedo> dedos, double marcaTiempo) {
  const auto cantidad = static_cast<std::int32_t>(dedos.size());
  if (estado_ == EstadoToque::reposo) comenzar(marcaTiempo);
  const Centroide c = centroide(dedos);
  seguirMaximo(cantidad, c, marcaTiempo);
  switch (estado_) {
    case EstadoToque::posibleToque:
      return enPosibleToque(cantidad, c, marcaTiempo);
    case EstadoToque::sinToque:
      return enSinToque(cantidad, c);
    case EstadoToque::conGesto:
      return enConGesto(cantidad, c);
    case EstadoToque::reposo:
      return;
  }
}

void ReconocedorGestos::comenzar(double marcaTiempo) {
  toque_ = RegistroToque{};
  toque_.inicio = marcaTiempo;
  estado_ = EstadoToque::posibleToque;
}

ReconocedorGestos::Centroide ReconocedorGestos::centroide(std::span<const Dedo> dedos) {
  float sumaX = 0;
  float sumaY = 0;
  for (const Dedo& d : dedos) {
    sumaX += d.x;
    sumaY += d.y;
  }
  const auto n = static_cast<float>(dedos.size());
  return {sumaX / n, sumaY / n};
}

// Follows the most fingers of the sequence and publishes it.
void ReconocedorGestos::seguirMaximo(std::int32_t cantidad, Centroide c, double marcaTiempo) {
  if (cantidad > toque_.dedos) {
    // Each new finger restarts the tap clock, the start position and the travel from it.
    toque_.dedos = cantidad;
    toque_.tiempoInicio = marcaTiempo;
    toque_.inicioX = c.x;
    toque_.inicioY = c.y;
    toque_.dx = 0;
    toque_.dy = 0;
    referenciaY_ = c.y;
  }
  dedosActuales_.store(toque_.dedos, std::memory_order_relaxed);
}

// Gestures are judged only with as many fingers as the most seen in the sequence (fingers
// lifting one by one, or four that became three, judge nothing). False for a frame that judges
// nothing; either way the frame's travel goes on the record.
bool ReconocedorGestos::juzgar(std::int32_t cantidad, Centroide c, Desplazamiento& d) {
  const float dx = c.x - toque_.inicioX;
  const float dy = c.y - toque_.inicioY;
  if (cantidad != toque_.dedos) {
    toque_.recorridoMenos = std::max({toque_.recorridoMenos, std::fabs(dx), std::fabs(dy)});
    return false;
  }
  d = {dx, dy, std::fabs(dx), std::fabs(dy)};
  if (d.ax > std::fabs(toque_.dx)) toque_.dx = dx;
  if (d.ay > std::fabs(toque_.dy)) toque_.dy = dy;
  return true;
}

// The gesture a judged frame's movement asks for: four fingers vertical or sideways; three
// vertical, by where they landed. A position that is not a number asks for none.
Gesto ReconocedorGestos::gestoDelMovimiento(std::int32_t cantidad, Desplazamiento d) const {
  if (cantidad == 4) {
    if (d.ay > d.ax) return Gesto::volumen;
    if (d.ay <= d.ax) return Gesto::canciones;
  } else if (cantidad == 3 && d.ay > d.ax) {
    const float borde = 1.0f - ajustes_.zonaBrillo();
    if (toque_.inicioX >= borde) return Gesto::brillo;
    if (toque_.inicioX < borde) return Gesto::missionControl;
  }
  return Gesto::ninguno;
}

bool ReconocedorGestos::encendido(Gesto g) const {
  switch (g) {
    case Gesto::clickMedio:
      return ajustes_.gestoClickMedio();
    case Gesto::pausa:
      return ajustes_.gestoPausa();
    case Gesto::volumen:
      return ajustes_.gestoVolumen();
    case Gesto::brillo:
      return ajustes_.gestoBrillo();
    case Gesto::canciones:
      return ajustes_.gestoCanciones();
    case Gesto::missionControl:
      return ajustes_.gestoMissionControl();
    case Gesto::ninguno:
      break;
  }
  return false;
}

// Still a tap: a fifth finger, a frame past the window or drift rule it out; then the frame
// judges the swipes like any other.
void ReconocedorGestos::enPosibleToque(std::int32_t cantidad, Centroide c, double marcaTiempo) {
  if (toque_.dedos >= kDedosSinToque) {
    descartarToque(Regla::cincoDedos);
  } else if (marcaTiempo - toque_.tiempoInicio > kVentanaToque) {
    descartarToque(Regla::lento);
  }
  Desplazamiento d;
  if (!juzgar(cantidad, c, d)) return;
  if (estado_ == EstadoToque::posibleToque && (d.ax > kHolguraToque || d.ay > kHolguraToque)) {
    descartarToque(Regla::deriva);
  }
  deslizamientos(cantidad, c.y, d);
}

void ReconocedorGestos::enSinToque(std::int32_t cantidad, Centroide c) {
  Desplazamiento d;
  if (juzgar(cantidad, c, d)) deslizamientos(cantidad, c.y, d);
}

// Nothing fired yet: any gesture the movement asks for, once it has travelled far enough.
void ReconocedorGestos::deslizamientos(std::int32_t cantidad, float cy, Desplazamiento d) {
  const Gesto g = gestoDelMovimiento(cantidad, d);
  switch (g) {
    case Gesto::volumen:
    case Gesto::brillo:
      pasoEscalonado(g, cy);
      break;
    case Gesto::canciones:
      if (d.ax >= kRecorridoCancion && encendido(g)) {
        namespace tm = tecla_multimedia;
        const bool derecha = d.dx > 0;
        disparar(TeclaMultimedia{
            derecha == ajustes_.cancionesIzquierdaSiguiente() ? tm::kAnterior : tm::kSiguiente});
      }
      break;
    case Gesto::missionControl:
      // Up opens Mission Control, down App Exposé.
      if (d.ay >= kRecorridoMissionControl && encendido(g)) disparar(MissionControl{d.dy < 0});
      break;
    case Gesto::ninguno:
    case Gesto::clickMedio:
    case Gesto::pausa:
      break;
  }
}

// A gesture fired: the song and Mission Control go once per touch, the steps go on for as long
// as the fingers keep moving.
void ReconocedorGestos::enConGesto(std::int32_t cantidad, Centroide c) {
  Desplazamiento d;
  if (!juzgar(cantidad, c, d)) return;
  const Gesto g = gestoDelMovimiento(cantidad, d);
  if (g == Gesto::volumen || g == Gesto::brillo) pasoEscalonado(g, c.y);
}

// Volume or brightness, one step per further 0.08 of vertical travel from the last step.
void ReconocedorGestos::pasoEscalonado(Gesto g, float cy) {
  if (!encendido(g)) return;
  const float paso = cy - referenciaY_;
  if (std::fabs(paso) < kPasoEscalonado) return;
  namespace tm = tecla_multimedia;
  const bool arriba = paso > 0;
  if (g == Gesto::volumen) {
    disparar(TeclaMultimedia{arriba ? tm::kSubirVolumen : tm::kBajarVolumen});
  } else {
    disparar(TeclaMultimedia{arriba ? tm::kSubirBrillo : tm::kBajarBrillo});
  }
  referenciaY_ += arriba ? kPasoEscalonado : -kPasoEscalonado;
}

void ReconocedorGestos::disparar(const AccionGesto& accion) {
  sumidero_.recibir(accion);
  ++toque_.disparos;
  estado_ = EstadoToque::conGesto;
}

void ReconocedorGestos::descartarToque(Regla porque) {
  toque_.descarte = porque;
  estado_ = EstadoToque::sinToque;
}

void ReconocedorGestos::cuadroVacio(double marcaTiempo) {
  if (estado_ != EstadoToque::reposo) toque_.fin = marcaTiempo;
  switch (estado_) {
    case EstadoToque::posibleToque:
      levantarPosibleToque(marcaTiempo);
      break;
    case EstadoToque::sinToque:
      explicar();
      break;
    case EstadoToque::conGesto:
    case EstadoToque::reposo:
      break;
  }
  if (dedosActuales_.load(std::memory_order_relaxed) >= 3) {
    // Wall-clock time, which is what the taps compare against; not the frame's timestamp.
    ultimoLevantamiento_.store(reloj_.ahora(), std::memory_order_relaxed);
  }
  dedosActuales_.store(0, std::memory_order_relaxed);
  estado_ = EstadoToque::reposo;
}

// A tap of three fingers is a middle click, of four play / pause, when they lift in time.
void ReconocedorGestos::levantarPosibleToque(double marcaTiempo) {
  const double duracion = marcaTiempo - toque_.tiempoInicio;
  if (duracion <= kVentanaToque) {
    if (toque_.dedos == 3 && encendido(Gesto::clickMedio)) disparar(ClickMedio{});
    if (toque_.dedos == 4 && encendido(Gesto::pausa)) {
      disparar(TeclaMultimedia{tecla_multimedia::kReproducirPausar});
    }
  }
  if (estado_ != EstadoToque::conGesto) explicar();
}

// At a lift that fired nothing: the rule that stopped the touch, judged as a whole from where
// it went furthest — as a tap when it stayed within a tap's drift, else as the swipe its
// movement asked for.
void ReconocedorGestos::explicar() {
  RegistroToque& t = toque_;
  auto regla = [&t](Regla r, Gesto g, double medida, double limite) {
    t.regla = r;
    t.gesto = g;
    t.medida = medida;
    t.limite = limite;
  };
  const std::int32_t n = t.dedos;
  if (n < 3) return regla(Regla::pocosDedos, Gesto::ninguno, n, 3);
  if (n >= kDedosSinToque) return regla(Regla::cincoDedos, Gesto::ninguno, n, kDedosSinToque);
  const Desplazamiento d{t.dx, t.dy, std::fabs(t.dx), std::fabs(t.dy)};
  const float recorrido = std::max(d.ax, d.ay);
  if (t.recorridoMenos > kHolguraToque && t.recorridoMenos > recorrido) {
    return regla(Regla::cambioDedos, Gesto::ninguno, t.recorridoMenos,
                 std::max(recorrido, kHolguraToque));
  }
  const Gesto toque = n == 3 ? Gesto::clickMedio : Gesto::pausa;
  if (recorrido <= kHolguraToque) {
    if (!encendido(toque)) return regla(Regla::interruptorApagado, toque, 0, 0);
    return regla(Regla::lento, toque, t.fin - t.tiempoInicio, kVentanaToque);
  }
  // Less than any swipe asks, and ruled out by its drift before its time: a tap that drifted.
  if (recorrido < kPasoEscalonado && t.descarte == Regla::deriva) {
    return regla(Regla::deriva, toque, recorrido, kHolguraToque);
  }
  const Gesto g = gestoDelMovimiento(n, d);
  if (g == Gesto::ninguno) return regla(Regla::sinGesto, g, d.ax, 0);
  if (!encendido(g)) {
    if (g == Gesto::missionControl) {
      return regla(Regla::fueraZonaBrillo, g, t.inicioX, 1.0f - ajustes_.zonaBrillo());
    }
    return regla(Regla::interruptorApagado, g, 0, 0);
  }
  switch (g) {
    case Gesto::canciones:
      return regla(Regla::recorridoCorto, g, d.ax, kRecorridoCancion);
    case Gesto::missionControl:
      return regla(Regla::recorridoCorto, g, d.ay, kRecorridoMissionControl);
    default:
      return regla(Regla::recorridoCorto, g, d.ay, kPasoEscalonado);
  }
}

}  // namespace tramola
