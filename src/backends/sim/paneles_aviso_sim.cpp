/*
 * Simulates notice panels as a visible flag and an alpha, with fades timed by the virtual queue,
 * and measures text by counting characters. crearPanel() converts the frame to the scenario's form
 * once, at creation, so the panel only has to write it out.
 */
#include "backends/sim/paneles_aviso_sim.h"

namespace tramola::sim {
namespace {

class PanelAvisoSim final : public PanelAviso, public std::enable_shared_from_this<PanelAvisoSim> {
 public:
  PanelAvisoSim(const RelojSim& reloj, Bitacora& b, ColaSim& cola, ContenidoAviso contenido,
                Rect marco)
      : reloj_(reloj),
        bitacora_(b),
        cola_(cola),
        contenido_(std::move(contenido)),
        marco_(marco),
        vida_(b, "PanelAviso") {}

  void fijarAlfa(double alfa) override { alfa_ = alfa; }

  void ordenarAlFrente() override {
    if (visible_) return;
    visible_ = true;
    nlohmann::json detalle;  // null when there is none
    if (!contenido_.detalle.empty()) detalle = contenido_.detalle;
    bitacora_.anotar(reloj_.t(), "globo",
                     {{"titulo", contenido_.titulo},
                      {"detalle", detalle},
                      {"ancho", marco_.ancho},
                      {"alto", marco_.alto},
                      {"x", marco_.x},
                      {"y", marco_.y}});
  }

  void ordenarFuera() override {
    if (!visible_) return;
    visible_ = false;
    bitacora_.anotar(reloj_.t(), "globoFuera", {{"como", alfa_ == 0 ? "fundido" : "inmediato"}});
  }

  void animarAlfa(double alfa, double segundos, std::function<void()> alTerminar) override {
    // Alpha takes no intermediate values: it jumps to the target when the time is up, before
    // `alTerminar` runs, so a completion that orders the panel out after a fade to 0 logs
    // `fundido`. The weak reference does not keep the panel alive, and the completion runs even if
    // the panel is gone.
    cola_.publicarTras(segundos, [yo = weak_from_this(), alfa, fin = std::move(alTerminar)] {
      if (auto p = yo.lock()) p->alfa_ = alfa;
      if (fin) fin();
    });
  }

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  ColaSim& cola_;
  ContenidoAviso contenido_;
  Rect marco_;  // in the scenario's form
  double alfa_ = 1;
  bool visible_ = false;
  ContadorVida vida_;
};

}  // namespace

double MedidorTextoSim::anchoNatural(std::string_view texto, Fuente fuente) const {
  std::size_t puntosDeCodigo = 0;
  for (unsigned char c : texto) {
    // "año" in UTF-8 is 4 bytes, but the second byte of the ñ is skipped: 3 characters, 18 wide at
    // size 12.
    if ((c & 0xC0) != 0x80) ++puntosDeCodigo;  // continuation bytes do not start a character
  }
  return static_cast<double>(puntosDeCodigo) * fuente.puntos / 2;
}

std::shared_ptr<PanelAviso> PanelesAvisoSim::crearPanel(const ContenidoAviso& contenido,
                                                        Rect marco) {
  return std::make_shared<PanelAvisoSim>(reloj_, bitacora_, cola_, contenido,
                                         pantallas_.enFormaEscenario(marco));
}

}  // namespace tramola::sim
