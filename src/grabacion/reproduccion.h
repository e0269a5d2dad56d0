#pragma once

#include <linux/input.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/reconocedor_gestos.h"
#include "evdev/ensamblador_toques.h"
#include "platform/reloj.h"

namespace tramola::grabacion {

// Why a touch sequence gave nothing.
enum class Regla {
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
std::string_view nombreRegla(Regla r);

// What one touch sequence of a recording gave: from the first frame with fingers to the frame
// they all lifted in.
struct Decision {
  double inicio = 0;
  double fin = 0;
  int dedos = 0;  // the most at once
  // Centroid travel from where the most fingers landed, in the judged frame that went furthest.
  float dx = 0;
  float dy = 0;
  std::vector<AccionGesto> acciones;  // what fired, in order
  Regla regla = Regla::ninguna;
  std::string motivo;  // the rule in words, with the figures that broke it
};

// Replays a touchpad's events through the frame assembler and the gesture recogniser on the
// recording's own time, and explains every sequence: what fired or, when nothing did, the rule
// that stopped it. The decisions are the recogniser's; the explanation watches its state frame by
// frame.
class Reproduccion {
 public:
  Reproduccion(const evdev::DescripcionTouchpad& touchpad, const AjustesMotor& ajustes,
               std::function<void(const Decision&)> alDecidir);

  void evento(const input_event& e);
  // Ends a sequence the recording left with fingers down.
  void terminar();
  std::size_t cuadros() const { return cuadros_; }

 private:
  class RelojGrabacion final : public Reloj {
   public:
    double ahora() const override { return t; }
    double monotonico() const override { return t; }
    double t = 0;
  };
  class Anotador final : public SumideroGestos {
   public:
    void recibir(const AccionGesto& a) override { acciones.push_back(a); }
    std::vector<AccionGesto> acciones;
  };

  void cuadro(const evdev::VistaCuadro& c);
  void seguir(const evdev::VistaCuadro& c, const ReconocedorGestos::Estado& antes);
  void cerrar(double fin);
  void explicar(Decision& d) const;

  const AjustesMotor& ajustes_;
  std::function<void(const Decision&)> alDecidir_;
  evdev::EnsambladorToques ensamblador_;
  RelojGrabacion reloj_;
  Anotador anotador_;
  ReconocedorGestos reconocedor_;
  std::size_t cuadros_ = 0;

  // The sequence in progress, as watched.
  bool enCurso_ = false;
  double inicio_ = 0;
  double ultimo_ = 0;
  Regla descarte_ = Regla::ninguna;  // what first ruled out a tap
  float maxAx_ = 0, maxAy_ = 0, dxEnMaxAx_ = 0, dyEnMaxAy_ = 0;
  float maxMenos_ = 0;  // furthest travel in frames with fewer fingers than the most
};

// One JSON object per decision, or aligned columns.
std::string decisionJson(const Decision& d);
std::string decisionLegible(const Decision& d);

}  // namespace tramola::grabacion
