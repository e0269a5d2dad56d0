// Touchpad recordings are outside input: whatever the bytes, reading answers with a recording or
// a refusal, and replaying what was read never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string error;
  auto g = tramola::grabacion::leerGrabacion(
      std::string_view(reinterpret_cast<const char*>(datos), n), error);
  if (!g) return 0;
  tramola::AjustesMotor ajustes;
  ajustes.gestoClickMedio.fijar(true);
  ajustes.gestoVolumen.fijar(true);
  ajustes.gestoBrillo.fijar(true);
  ajustes.zonaBrillo.fijar(0.2f);
  tramola::grabacion::Reproduccion r(g->touchpad, ajustes, [](const auto&) {});
  for (const auto& e : g->eventos) r.evento(e);
  r.terminar();
  return 0;
}
