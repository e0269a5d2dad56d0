#pragma once

#include <cstdint>
#include <optional>

#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/despacho_teclas.h"
#include "engine/reconocedor_gestos.h"
#include "platform/accesibilidad.h"
#include "platform/eventos.h"
#include "platform/lista_ventanas.h"
#include "platform/reloj.h"

namespace tramola {

// After a touch of three or more fingers, how long the system's scrolling and swiping stay
// held back, and how long the momentum tail of a scroll does.
inline constexpr double kRetencionTrasToque = 0.3;
inline constexpr double kRetencionMomentum = 2.5;
// The longest lone Super tap that shows the Dock, from its press to its release.
inline constexpr double kToqueCommandMaximo = 0.35;
// Every accessibility message of the green-button hit test waits at most this long.
inline constexpr float kEsperaBotonVerde = 0.25f;
// A release this far from the press, on either axis, is no click.
inline constexpr double kDesvioClickVerde = 12;

// A press on a green window button that the active tap swallowed, waiting for its release.
struct ClickVerdePendiente {
  ElementoAX boton;
  Ventana ventana;
  std::uint32_t numeroVentana = 0;
  bool conOption = false;
  double x = 0;
  double y = 0;
};

// What the two taps decide about each event: the key dispatch, the system's scrolling and
// swiping held back while a trackpad gesture runs, the green button's inverted meaning, and the
// lone Super that shows the Dock. Everything it takes is queued on the `Despachador`; only the
// green-button hit test asks anything of other applications, each message bounded. Main thread
// only.
class ManejoTaps {
 public:
  ManejoTaps(const AjustesMotor& ajustes, const ReconocedorGestos& reconocedor, const Reloj& reloj,
             const ListaVentanas& lista, Accesibilidad& accesibilidad, Despachador& despachador,
             ReglasTeclas& reglas)
      : ajustes_(ajustes),
        reconocedor_(reconocedor),
        reloj_(reloj),
        lista_(lista),
        ax_(accesibilidad),
        despachador_(despachador),
        reglas_(reglas) {}
  ManejoTaps(const ManejoTaps&) = delete;
  ManejoTaps& operator=(const ManejoTaps&) = delete;

  // The active tap's events (never the disabled notices, which the tap's owner handles).
  Veredicto alEventoActivo(std::uint32_t tipo, const Evento& evento);
  // The listening tap's events.
  void alEventoEscucha(std::uint32_t tipo, const Evento& evento);
  // A key down offered to the key rules; true when one took it.
  bool decidirTecla(std::uint32_t tipo, const Evento& evento);

  bool armadoDock() const { return armadoDock_; }
  const std::optional<ClickVerdePendiente>& clickVerdePendiente() const {
    return clickVerdePendiente_;
  }

 private:
  Veredicto gestoDelSistema() const;
  Veredicto rueda(const Evento& evento) const;
  Veredicto presionIzquierda(const Evento& evento);
  Veredicto soltarIzquierda(const Evento& evento);
  // The green button under `p` and its window, or none.
  std::optional<ClickVerdePendiente> botonVerdeEn(Punto p, bool conOption);
  void cambioModificadores(const Evento& evento);

  const AjustesMotor& ajustes_;
  const ReconocedorGestos& reconocedor_;
  const Reloj& reloj_;
  const ListaVentanas& lista_;
  Accesibilidad& ax_;
  Despachador& despachador_;
  ReglasTeclas& reglas_;

  std::optional<ClickVerdePendiente> clickVerdePendiente_;
  bool armadoDock_ = false;
  double tiempoCommand_ = 0;  // the lone Super's press, on the events' clock
};

}  // namespace tramola
