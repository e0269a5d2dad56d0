#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/pantallas_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/panel_aviso.h"

namespace tramola::sim {

// Every character (Unicode code point) is half the font's size wide, whatever the weight: a
// fixed rule, so that tests can work widths out by hand.
class MedidorTextoSim final : public MedidorTexto {
 public:
  double anchoNatural(std::string_view texto, Fuente fuente) const override;
};

// Notice panels. A panel ordered front is a `globo` line (its texts and frame); one ordered out
// while shown is a `globoFuera` line, `como` "fundido" when its alpha had reached 0 (the end of
// a fade) and "inmediato" otherwise; the frame is written in the scenario's form, as the screens
// are given. An alpha animation completes on virtual time.
class PanelesAvisoSim final : public PanelesAviso {
 public:
  PanelesAvisoSim(const RelojSim& reloj, Bitacora& b, ColaSim& cola, const PantallasSim& pantallas)
      : reloj_(reloj), bitacora_(b), cola_(cola), pantallas_(pantallas) {}
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso& contenido, Rect marco) override;

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  ColaSim& cola_;
  const PantallasSim& pantallas_;
};

}  // namespace tramola::sim
