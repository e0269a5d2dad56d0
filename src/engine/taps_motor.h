#pragma once

#include <cstdint>
#include <vector>

#include "engine/manejo_taps.h"
#include "engine/vigencia.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"

namespace tramola {

// The events each tap receives.
inline constexpr std::uint64_t kMascaraTapActivo =
    bitDeTipo(tipo_evento::kIzquierdoAbajo) | bitDeTipo(tipo_evento::kIzquierdoArriba) |
    bitDeTipo(tipo_evento::kTeclaAbajo) | bitDeTipo(tipo_evento::kRueda) |
    bitDeTipo(tipo_evento::kGesto) | bitDeTipo(tipo_evento::kAumento) |
    bitDeTipo(tipo_evento::kDeslizamiento);
inline constexpr std::uint64_t kMascaraTapEscucha =
    bitDeTipo(tipo_evento::kIzquierdoAbajo) | bitDeTipo(tipo_evento::kDerechoAbajo) |
    bitDeTipo(tipo_evento::kModificadores) | bitDeTipo(tipo_evento::kRueda) |
    bitDeTipo(tipo_evento::kOtroAbajo);
static_assert(kMascaraTapActivo == 0xE0400406);
static_assert(kMascaraTapEscucha == 0x0240100A);

inline constexpr double kIntervaloReintentoTaps = 5.0;

// The engine's two event taps: the active one, which may swallow events, and the one that only
// listens. Both or neither: a half-made pair is taken down and the pair tried again later.
// Main thread only, callbacks included.
class TapsMotor {
 public:
  TapsMotor(Eventos& eventos, ColaPrincipal& cola, RegistroSistema& registro)
      : eventos_(eventos), cola_(cola), registro_(registro) {}
  TapsMotor(const TapsMotor&) = delete;
  TapsMotor& operator=(const TapsMotor&) = delete;

  // From now until cerrarTaps() the taps are wanted: created at once or, while the platform
  // refuses them (no permission yet), tried again every 5 seconds; not at all where the platform
  // admits no taps.
  void crearTaps();
  // Takes both taps down and stops the retries.
  void cerrarTaps();
  // Where the taps' events go; without one, every event passes untouched.
  void fijarManejo(ManejoTaps* manejo) { manejo_ = manejo; }
  // The key presses the active tap can take, kept for the taps made later too.
  void fijarTeclasDeInteres(std::vector<TeclaDeInteres> teclas);
  // While set, Tramola takes no key at all: the active tap is told of no key of interest, and
  // every key press and modifier change goes on untouched, with no rule asked (the shortcut
  // editor records a combination that Tramola itself would take).
  void apartarTeclas(bool apartadas);
  bool teclasApartadas() const { return apartadas_; }

 private:
  bool hayTaps() const { return tapActivo_ && tapEscucha_; }
  void intentarTaps();
  void reintentarTaps();
  ManijaTap crearTap(OpcionTap opcion, std::uint64_t mascara,
                     Veredicto (TapsMotor::*callback)(std::uint32_t, const Evento&));
  static void cerrarTap(ManijaTap& tap);
  Veredicto alEventoActivo(std::uint32_t tipo, const Evento& evento);
  Veredicto alEventoEscucha(std::uint32_t tipo, const Evento& evento);

  Eventos& eventos_;
  ColaPrincipal& cola_;
  RegistroSistema& registro_;
  ManejoTaps* manejo_ = nullptr;

  bool deseados_ = false;
  std::vector<TeclaDeInteres> teclasDeInteres_;
  bool apartadas_ = false;
  ManijaTap tapActivo_;
  ManijaTap tapEscucha_;
  bool reintentoPendiente_ = false;
  Vigencia vigencia_;
};

}  // namespace tramola
