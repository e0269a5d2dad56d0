#pragma once

#include <linux/input.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/reconocedor_gestos.h"
#include "evdev/ensamblador_toques.h"
#include "platform/reloj.h"

namespace tramola::grabacion {

// What one touch sequence of a recording gave: from the first frame with fingers to the frame
// they all lifted in.
struct Decision {
  double origen = 0;  // the recording's first event, which the printed times count from
  double inicio = 0;  // the recording's own times
  double fin = 0;
  int dedos = 0;  // the most at once
  // Centroid travel from where the most fingers landed, in the judged frame that went furthest.
  float dx = 0;
  float dy = 0;
  std::vector<AccionGesto> acciones;  // what fired, in order
  Regla regla = Regla::ninguna;
  std::string motivo;  // the rule in words, with the figures that broke it
};

// The rule of `t` in words, with the figures that broke it; empty when something fired.
std::string motivo(const RegistroToque& t);

// Replays a touchpad's events through the frame assembler and the gesture recogniser on the
// recording's own time, and hands on every sequence as the recogniser recorded it: what fired
// or, when nothing did, the rule that stopped it.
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
  void cerrar();

  std::function<void(const Decision&)> alDecidir_;
  evdev::EnsambladorToques ensamblador_;
  RelojGrabacion reloj_;
  Anotador anotador_;
  ReconocedorGestos reconocedor_;
  std::size_t cuadros_ = 0;
  std::optional<double> origen_;
  double ultimo_ = 0;  // the last frame with fingers
};

// How `tramola grabacion` prints a replay.
struct OpcionesInforme {
  bool legible = false;   // aligned columns under a header instead of JSON
  bool todos = false;     // the touches of one or two fingers too
  bool absoluto = false;  // the recording's own times besides those from its first event
};

// The printed replay: one line per touch (JSON or columns), then a summary line of the touches,
// those that fired and, of the others, how many each rule stopped.
class Informe {
 public:
  explicit Informe(OpcionesInforme opciones) : opciones_(opciones) {}
  void decision(const Decision& d);
  // The text, the summary included.
  std::string texto() const;

 private:
  OpcionesInforme opciones_;
  std::string lineas_;
  std::size_t mostrados_ = 0;
  std::size_t toques_ = 0;
  std::size_t conGesto_ = 0;
  std::size_t acciones_ = 0;
  std::array<std::size_t, kCantidadReglas> porRegla_{};
};

// One JSON object per decision, or aligned columns.
std::string decisionJson(const Decision& d, bool absoluto = false);
std::string decisionLegible(const Decision& d, bool absoluto = false);
std::string encabezadoLegible(bool absoluto = false);

}  // namespace tramola::grabacion
