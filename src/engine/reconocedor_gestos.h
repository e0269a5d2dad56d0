#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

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

// Where a touch stands. It starts as a possible tap; a fifth finger, a frame past the tap's
// window or drift rule the tap out; once a gesture fires, only the stepping gestures (volume,
// brightness) go on until the lift.
enum class EstadoToque : std::uint8_t {
  reposo,        // no finger down
  posibleToque,  // a tap if the fingers lift in time
  sinToque,      // no longer a tap, and nothing fired yet
  conGesto,      // a gesture fired
};

// The gestures the recogniser tells apart, each with its own setting.
enum class Gesto : std::uint8_t {
  ninguno,
  clickMedio,
  pausa,
  volumen,
  brillo,
  canciones,
  missionControl,
};

// Why a touch gave nothing. The names are those `tramola grabacion` prints: keep them.
enum class Regla : std::uint8_t {
  ninguna,             // something fired
  pocosDedos,          // fewer than three fingers: no gesture of Tramola's
  cincoDedos,          // five or more fingers are never a tap
  interruptorApagado,  // the gesture's setting is off
  lento,               // the tap lasted past its window
  deriva,              // the tap moved more than it tolerates
  cambioDedos,         // the movement came with fewer fingers than the most seen
  fueraZonaBrillo,  // vertical with three fingers outside the brightness zone, Mission Control off
  recorridoCorto,   // a swipe that stopped short of its travel
  sinGesto,         // a movement no gesture answers (three fingers sideways)
};
inline constexpr int kCantidadReglas = static_cast<int>(Regla::sinGesto) + 1;
std::string_view nombreRegla(Regla r);

// One touch, from the first frame with fingers to the lift: the recogniser's own state while it
// lasts and, once the fingers lift, what it came to — how many actions fired or, when none did,
// the rule that stopped it, with the figure that broke the rule. Plain values, written only
// while a frame is processed: nothing to allocate, nothing shared with another thread.
struct RegistroToque {
  double inicio = 0;        // the first frame with fingers
  double fin = 0;           // the lift
  double tiempoInicio = 0;  // when the most fingers landed: the tap's clock starts there
  std::int32_t dedos = 0;   // the most at once
  float inicioX = 0;        // the centroid where the most fingers landed
  float inicioY = 0;
  // The centroid's furthest travel from there, per axis and signed, over the frames that had as
  // many fingers (the only frames that judge gestures).
  float dx = 0;
  float dy = 0;
  // The furthest travel, either axis, over frames with fewer fingers, which judge nothing.
  float recorridoMenos = 0;
  std::uint32_t disparos = 0;       // actions fired
  Regla descarte = Regla::ninguna;  // what ruled the tap out first
  Regla regla = Regla::ninguna;     // why nothing fired; ninguna when something did
  // The gesture `regla` is about: the one whose setting is off, or that asked for more travel.
  Gesto gesto = Gesto::ninguno;
  // The figure that broke `regla` and the bound it broke: fingers, the tap's time or drift, the
  // travel against what the gesture asks, or the x where the fingers landed against the edge of
  // the brightness zone.
  double medida = 0;
  double limite = 0;
};

// Turns the contact frames of every trackpad into gestures, and publishes the two values the
// taps read to hold back the system's scrolling while a gesture runs. One instance for all
// trackpads: frames of two trackpads touched at once mix into one touch sequence.
//
// The decisions come from the frames, their timestamps and the settings, never from the clock:
// a recording replayed on its own time decides as the live trackpad did.
class ReconocedorGestos final : public ReceptorCuadros {
 public:
  ReconocedorGestos(const AjustesMotor& ajustes, const Reloj& reloj, SumideroGestos& sumidero)
      : ajustes_(ajustes), reloj_(reloj), sumidero_(sumidero) {}

  // Runs on the backend's thread. Frames are processed one at a time, in arrival order; it
  // never waits for the main thread, and only the sink, when a gesture fires, may allocate.
  void alRecibirCuadro(DispositivoMT dispositivo, std::span<const Dedo> dedos,
                       double marcaTiempo) noexcept override;

  // The most fingers of the touch in progress, 0 when no finger is down. Any thread.
  std::int32_t dedosActuales() const noexcept {
    return dedosActuales_.load(std::memory_order_relaxed);
  }
  // Wall-clock time at which the last touch of three or more fingers ended. Any thread.
  double ultimoLevantamiento() const noexcept {
    return ultimoLevantamiento_.load(std::memory_order_relaxed);
  }

  // Where the touch stands, and its record: the touch in progress or, at rest, the last one.
  // Only on the thread that delivers the frames, between frames (a replay reads them after each
  // frame; the live engine has no use for them).
  EstadoToque estado() const noexcept { return estado_; }
  const RegistroToque& toque() const noexcept { return toque_; }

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

  void cuadroConDedos(std::span<const Dedo> dedos, double marcaTiempo);
  void cuadroVacio(double marcaTiempo);
  void comenzar(double marcaTiempo);
  static Centroide centroide(std::span<const Dedo> dedos);
  void seguirMaximo(std::int32_t cantidad, Centroide c, double marcaTiempo);
  bool juzgar(std::int32_t cantidad, Centroide c, Desplazamiento& d);

  // A frame with fingers, by the state it finds.
  void enPosibleToque(std::int32_t cantidad, Centroide c, double marcaTiempo);
  void enSinToque(std::int32_t cantidad, Centroide c);
  void enConGesto(std::int32_t cantidad, Centroide c);
  void deslizamientos(std::int32_t cantidad, float cy, Desplazamiento d);
  // The lift, by the state it finds.
  void levantarPosibleToque(double marcaTiempo);

  Gesto gestoDelMovimiento(std::int32_t cantidad, Desplazamiento d) const;
  bool encendido(Gesto g) const;
  void pasoEscalonado(Gesto g, float cy);
  void disparar(const AccionGesto& accion);
  void descartarToque(Regla porque);
  void explicar();

  const AjustesMotor& ajustes_;
  const Reloj& reloj_;
  SumideroGestos& sumidero_;

  // Touched only while processing a frame.
  EstadoToque estado_ = EstadoToque::reposo;
  RegistroToque toque_;
  float referenciaY_ = 0;  // where the next volume or brightness step counts from

  std::atomic<std::int32_t> dedosActuales_{0};
  std::atomic<double> ultimoLevantamiento_{0};
  // Serialises frames that a backend delivers from several threads at once.
  std::atomic_flag procesando_ = ATOMIC_FLAG_INIT;
};

}  // namespace tramola
