#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "engine/despachador.h"
#include "platform/eventos.h"
#include "platform/intenciones.h"
#include "platform/valor.h"

namespace tramola {

// One event of a media key press of Tramola's own: the key down or up of `tecla`.
Evento eventoTeclaMultimedia(std::uint32_t tecla, bool presionada);

// The three things a gesture can ask for, as plain values: cheap to build on the trackpad thread,
// compared in tests, and named for transcripts.
struct ClickMedio {
  bool operator==(const ClickMedio&) const = default;
};
struct TeclaMultimedia {
  std::uint32_t tipo = 0;  // the media key's code (tecla_multimedia)
  bool operator==(const TeclaMultimedia&) const = default;
};
struct MissionControl {
  bool appExpose = false;  // App Exposé for the front application instead of Mission Control
  bool operator==(const MissionControl&) const = default;
};
using AccionGesto = std::variant<ClickMedio, TeclaMultimedia, MissionControl>;

// The action's name and arguments, as transcripts and scenario files write them.
std::string_view nombreAccion(const AccionGesto& accion);
Diccionario argumentosAccion(const AccionGesto& accion);

// What `accion` does, in the words a person reads ("click del medio", "volumen +"): the
// recordings tool and the demonstration say the same. Empty for a media key no gesture sends.
std::string_view palabrasAccion(const AccionGesto& accion);
// The same for the action as transcripts write it; empty for any action not a gesture's.
std::string_view palabrasAccion(std::string_view nombre, const Diccionario& args);

// What the trackpad gestures do. Main thread only.
class AccionesGestos {
 public:
  AccionesGestos(Eventos& eventos, Intenciones& intenciones)
      : eventos_(eventos), intenciones_(intenciones) {}

  // Centre button down then up at the pointer, unmarked.
  void clickMedioSintetico();
  // One press of a system media key, marked.
  void teclaMultimedia(std::uint32_t tipo);
  // The overview of every window (Mission Control), or the front application's windows (App
  // Exposé), as the desktop shows them.
  void abrirMissionControl(bool appExpose);

  void ejecutar(const AccionGesto& accion);

 private:
  Eventos& eventos_;
  Intenciones& intenciones_;
};

// The queued work for `accion`: named for the transcript, run on `acciones`.
Accion accionDeGesto(const AccionGesto& accion, AccionesGestos& acciones);

// Where the recogniser hands each gesture it recognises. Called on the trackpad thread: it must
// return at once, never waiting for the main thread.
class SumideroGestos {
 public:
  virtual void recibir(const AccionGesto& accion) = 0;

 protected:
  ~SumideroGestos() = default;
};

// Queues each recognised gesture on the main queue, to run on `acciones`.
class DespachoGestos final : public SumideroGestos {
 public:
  DespachoGestos(Despachador& despachador, AccionesGestos& acciones)
      : despachador_(despachador), acciones_(acciones) {}
  void recibir(const AccionGesto& accion) override {
    despachador_.despacharAccion(accionDeGesto(accion, acciones_));
  }

 private:
  Despachador& despachador_;
  AccionesGestos& acciones_;
};

}  // namespace tramola
