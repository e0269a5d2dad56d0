#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

 private:
  Eventos& eventos_;
  Dock& dock_;
  NotificadorDock* notificador_ = nullptr;  // found once, kept for the life of the process
};

// A named gesture action ready to run on some AccionesGestos; none when the name is unknown or
// an argument is missing or of the wrong kind, with the reason in `error`.
using AccionGestoPreparada = std::function<void(AccionesGestos&)>;
std::optional<AccionGestoPreparada> prepararAccionGesto(std::string_view nombre,
                                                        const Diccionario& args,
                                                        std::string& error);

}  // namespace tramola
