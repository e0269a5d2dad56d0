// Touchpad recordings are outside input: whatever the bytes, reading answers with a recording or
// a refusal, the same whether the text comes whole or in small pieces, and replaying what was
// read never crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"

namespace {

// Holds the reader to an order as it collects: the device description comes at most once and
// before the first event, and an event without a description aborts the run.
class Recolector final : public tramola::grabacion::DestinoGrabacion {
 public:
  void dispositivo(tramola::grabacion::FormatoGrabacion,
                   const tramola::evdev::DescripcionTouchpad& t) override {
    if (dispositivos++ > 0 || !eventos.empty()) std::abort();
    touchpad = t;
  }
  void evento(const input_event& e) override {
    if (dispositivos != 1) std::abort();
    eventos.push_back(e);
  }
  int dispositivos = 0;
  tramola::evdev::DescripcionTouchpad touchpad;
  std::vector<input_event> eventos;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), n);
  std::string error;
  auto g = tramola::grabacion::leerGrabacion(texto, error);

  std::string_view resto = texto;
  // Pieces are 1 to 13 bytes long, set by the input's length so that a finding replays with the
  // same cuts: 27 bytes give 1 + 27 % 13 = 2.
  const std::size_t pedazo = 1 + n % 13;
  const tramola::grabacion::FuenteTexto fuente = [&](char* destino, std::size_t k) {
    // Three limits apply: the reader's buffer, the piece size and the text left. Once the text is
    // spent this returns 0.
    k = std::min({k, pedazo, resto.size()});
    resto.copy(destino, k);
    resto.remove_prefix(k);
    return k;
  };
  Recolector r;
  std::string errorPedazos;
  const bool leida = tramola::grabacion::leerGrabacion(fuente, r, errorPedazos);
  // The error text must match too, also when both readings accept.
  if (leida != g.has_value() || errorPedazos != error) std::abort();
  if (!g) return 0;
  // Sizes are compared first, so memcmp stays within both vectors; it is skipped when there are no
  // events, since data() may then be null.
  if (r.eventos.size() != g->eventos.size() || r.touchpad.nombre != g->touchpad.nombre ||
      (!r.eventos.empty() && std::memcmp(r.eventos.data(), g->eventos.data(),
                                         r.eventos.size() * sizeof(input_event)) != 0)) {
    std::abort();
  }

  tramola::AjustesMotor ajustes;
  ajustes.gestoClickMedio.fijar(true);
  ajustes.gestoVolumen.fijar(true);
  ajustes.gestoBrillo.fijar(true);
  ajustes.zonaBrillo.fijar(0.2f);
  tramola::grabacion::Reproduccion rep(g->touchpad, ajustes, [](const auto&) {});
  for (const auto& e : g->eventos) rep.evento(e);
  rep.terminar();
  return 0;
}
