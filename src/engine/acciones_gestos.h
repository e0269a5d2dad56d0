#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/despachador.h"
#include "platform/dock.h"
#include "platform/eventos.h"
#include "platform/valor.h"

namespace tramola {

// Written in the source-user-data field of every keyboard and system-defined event the engine
// synthesises, so the taps can tell them from the user's. "Tramola" in ASCII.
inline constexpr std::int64_t kMarcaPropia = 0x5472616D6F6C61;

// Media key types.
namespace tecla_multimedia {
inline constexpr std::uint32_t kSubirVolumen = 0;
inline constexpr std::uint32_t kBajarVolumen = 1;
inline constexpr std::uint32_t kSubirBrillo = 2;
inline constexpr std::uint32_t kBajarBrillo = 3;
inline constexpr std::uint32_t kReproducirPausar = 16;
inline constexpr std::uint32_t kSiguiente = 17;
inline constexpr std::uint32_t kAnterior = 18;
}  // namespace tecla_multimedia

inline constexpr std::int16_t kSubtipoTeclasAuxiliares = 8;
inline constexpr std::uint64_t kEstadoPresionada = 0xA00;
inline constexpr std::uint64_t kEstadoSoltada = 0xB00;

// The two system-defined events of one media key press: press, then release.
Evento eventoTeclaMultimedia(std::uint32_t tipo, bool presionada);

// The three things a gesture can ask for, as plain values: cheap to build on the trackpad thread,
// compared in tests, and named for transcripts.
struct ClickMedio {
  bool operator==(const ClickMedio&) const = default;
};
struct TeclaMultimedia {
  std::uint32_t tipo = 0;  // a tecla_multimedia key type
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

// The gesture action that `nombre` with `args` names; none when the name is unknown or an
// argument is missing, extra or of the wrong kind, with the reason in `error`.
std::optional<AccionGesto> leerAccionGesto(std::string_view nombre, const Diccionario& args,
                                           std::string& error);

// What the trackpad gestures do. Main thread only.
class AccionesGestos {
 public:
  AccionesGestos(Eventos& eventos, Dock& dock) : eventos_(eventos), dock_(dock) {}

  // Centre button down then up at the pointer, unmarked.
  void clickMedioSintetico();
  // One press of a system media key, marked.
  void teclaMultimedia(std::uint32_t tipo);
  // Mission Control, or App Exposé for the front application.
  void abrirMissionControl(bool appExpose);

  void ejecutar(const AccionGesto& accion);

 private:
  Eventos& eventos_;
  Dock& dock_;
  NotificadorDock* notificador_ = nullptr;  // found once, kept for the life of the process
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
