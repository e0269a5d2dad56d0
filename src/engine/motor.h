#pragma once

#include <cstdint>
#include <memory>

#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/reconocedor_gestos.h"
#include "platform/plataforma.h"

namespace tramola {

// The events each tap receives.
inline constexpr std::uint64_t kMascaraTapActivo =
    bitDeTipo(tipo_evento::kIzquierdoAbajo) | bitDeTipo(tipo_evento::kIzquierdoArriba) |
    bitDeTipo(tipo_evento::kTeclaAbajo) | bitDeTipo(tipo_evento::kDefinidoPorSistema) |
    bitDeTipo(tipo_evento::kRueda) | bitDeTipo(tipo_evento::kGesto) |
    bitDeTipo(tipo_evento::kAumento) | bitDeTipo(tipo_evento::kDeslizamiento);
inline constexpr std::uint64_t kMascaraTapEscucha =
    bitDeTipo(tipo_evento::kIzquierdoAbajo) | bitDeTipo(tipo_evento::kDerechoAbajo) |
    bitDeTipo(tipo_evento::kModificadores) | bitDeTipo(tipo_evento::kRueda) |
    bitDeTipo(tipo_evento::kOtroAbajo);
static_assert(kMascaraTapActivo == 0xE0404406);
static_assert(kMascaraTapEscucha == 0x0240100A);

inline constexpr double kIntervaloRevisionDispositivos = 10.0;
inline constexpr double kDemoraTrasDespertar = 2.0;
inline constexpr double kIntervaloReintentoTaps = 5.0;

// The input engine: follows the trackpads and keeps the event taps alive, on the main thread.
class Motor {
 public:
  explicit Motor(const Plataforma& p);
  ~Motor();
  Motor(const Motor&) = delete;
  Motor& operator=(const Motor&) = delete;

  void arrancarMotor();
  void detenerMotor();
  void recargarAjustesMotor();
  int cantidadTrackpads() const;

  bool hayTaps() const { return tapActivo_ && tapEscucha_; }
  const AjustesMotor& ajustes() const { return ajustes_; }
  ReconocedorGestos& reconocedor() { return reconocedor_; }
  const ReconocedorGestos& reconocedor() const { return reconocedor_; }
  Despachador& despachador() { return despachador_; }
  AccionesGestos& accionesGestos() { return acciones_; }

 private:
  bool cargarMultitouch();
  void escucharTrackpads();
  void dejarTrackpads();
  void revisarDispositivos();
  void volverAEscucharTrasDespertar();
  void reintentarTaps();
  void crearTaps();
  void cerrarTap(ManijaTap& tap);
  ManijaTap crearTap(OpcionTap opcion, std::uint64_t mascara, CallbackTap callback);
  Veredicto alEventoActivo(std::uint32_t tipo, const Evento& evento);
  Veredicto alEventoEscucha(std::uint32_t tipo, const Evento& evento);
  // Runs `f` on the main queue after `segundos`, unless this engine is gone by then.
  void publicarTras(double segundos, void (Motor::*f)());

  Plataforma p_;
  AjustesMotor ajustes_;
  Despachador despachador_;
  AccionesGestos acciones_;
  ReconocedorGestos reconocedor_;

  bool multitouchCargado_ = false;
  RefListaDispositivos lista_;

  bool corriendo_ = false;
  ManijaTap tapActivo_;
  ManijaTap tapEscucha_;
  bool reintentoTapsPendiente_ = false;
  Suscripcion observadorAjustes_;
  Suscripcion observadorDespertar_;
  Suscripcion temporizadorDispositivos_;

  std::shared_ptr<Motor*> vida_;
};

}  // namespace tramola
