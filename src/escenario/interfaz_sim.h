#pragma once

#include <map>
#include <nlohmann/json.hpp>

#include "app/interfaz_usuario.h"
#include "backends/sim/bitacora.h"
#include "backends/sim/pantallas_sim.h"
#include "backends/sim/tiempo_sim.h"

namespace tramola::escenario {

// What the user would see of the application on the simulated desktop, as transcript lines:
// the menu-bar item (`barra`), the windows (`ventana`), alerts (`alerta`) and the request to end
// (`terminar`). Windows are centred on the main screen; an alert is dismissed at once.
class InterfazSim final : public InterfazUsuario {
 public:
  InterfazSim(const sim::RelojSim& reloj, sim::Bitacora& b, const sim::PantallasSim& pantallas)
      : reloj_(reloj), bitacora_(b), pantallas_(pantallas) {}

  void mostrarBarra(const Barra& barra) override;
  void crearVentana(TipoVentana tipo, const std::string& titulo, Tamano contenido) override;
  EstadoVentana mostrarVentana(TipoVentana tipo) override;
  void cerrarVentana(TipoVentana tipo) override;
  void mostrarAlerta(const std::string& mensaje, const std::string& informativo) override;
  void terminar() override;

  // The menu as a transcript value: one object per row.
  static nlohmann::json menuJson(const std::vector<FilaMenu>& menu);

  const Barra& barra() const { return barra_; }
  bool terminada() const { return terminada_; }
  int creadas(TipoVentana tipo) const;
  bool visible(TipoVentana tipo) const;

 private:
  struct Ventana {
    std::string titulo;
    EstadoVentana estado;
    int creada = 0;
  };
  void anotar(const char* que, nlohmann::json campos);
  void anotarVentana(const char* accion, const Ventana& v);

  const sim::RelojSim& reloj_;
  sim::Bitacora& bitacora_;
  const sim::PantallasSim& pantallas_;
  Barra barra_;
  std::map<TipoVentana, Ventana> ventanas_;
  bool terminada_ = false;
};

}  // namespace tramola::escenario
