#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/eventos.h"
#include "platform/multitouch.h"

namespace tramola::sim {

// Why the simulated machine's trackpad framework does not load, as its log line says it.
inline constexpr std::string_view kSinMultitouch = "no se pudo cargar MultitouchSupport";

// Trackpads that can be plugged, unplugged and touched, behind a framework that may be missing
// and appear later.
class MultitouchSim final : public Multitouch {
 public:
  MultitouchSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}

  // The framework of the simulated machine, by the name its log line gives it.
  bool cargar(std::string& motivo) override;
  RefListaDispositivos crearListaDispositivos() override;
  void registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) override;
  void desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) override;
  void iniciarDispositivo(DispositivoMT d) override;
  void detenerDispositivo(DispositivoMT d) override;

  // Plugs or unplugs trackpads (the last ones go first) until `n` are present.
  void conectar(int n);
  // One contact frame from trackpad `indice`; dropped when nobody listens to that trackpad.
  // Returns whether a receiver got it.
  bool enviarCuadro(std::size_t indice, const std::vector<Punto>& dedos, double marcaTiempo);
  // Devices that are registered and started.
  int escuchados() const;

  Disponibilidad disponibilidad;

 private:
  struct Trackpad {
    std::uintptr_t id;
    ReceptorCuadros* receptor = nullptr;
    bool iniciado = false;
  };
  Trackpad* buscar(DispositivoMT d);
  void anotar(const char* accion, DispositivoMT d);

  const RelojSim& reloj_;
  Bitacora& bitacora_;
  std::vector<Trackpad> trackpads_;
  std::uintptr_t siguienteId_ = 1;
  std::vector<Dedo> buffer_;
};

}  // namespace tramola::sim
