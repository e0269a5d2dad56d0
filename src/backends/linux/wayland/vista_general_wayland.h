#pragma once

#include "backends/linux/wayland/escritorio_wayland.h"
#include "platform/intenciones.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// The desktop's intents on Wayland: those of `base` (a command set by hand, GNOME Shell's
// overview, KWin's), and where `base` has no overview to show, the desktop adapter's. The
// adapter's overview stands for the front application's windows too, as GNOME's does. Main
// thread only.
class VistaGeneralWayland final : public Intenciones {
 public:
  VistaGeneralWayland(Intenciones& base, EscritorioWayland& escritorio, RegistroSistema& registro)
      : base_(base), escritorio_(escritorio), registro_(registro) {}

  Impedimento impedimento(Intencion i) override {
    Impedimento b = base_.impedimento(i);
    if (b == Impedimento::sinVista && !escritorio_.impedimento(FacilidadWayland::vistaGeneral)) {
      return Impedimento::ninguno;
    }
    return b;
  }
  void mostrarVistaGeneral() override {
    if (!delAdaptador(Intencion::vistaGeneral)) base_.mostrarVistaGeneral();
  }
  void mostrarVentanasApp() override {
    if (!delAdaptador(Intencion::ventanasApp)) base_.mostrarVentanasApp();
  }
  void mostrarLanzador() override {
    if (!delAdaptador(Intencion::lanzador)) base_.mostrarLanzador();
  }

 private:
  // Opens the adapter's overview where `base` has none for `i`; whether it was the adapter's turn.
  bool delAdaptador(Intencion i) {
    if (base_.impedimento(i) != Impedimento::sinVista) return false;
    if (escritorio_.impedimento(FacilidadWayland::vistaGeneral)) return false;
    if (!escritorio_.abrirVistaGeneral() && !dicho_) {
      registro_.escribir("Tramola: " + std::string(escritorio_.nombre()) +
                         " no abrió su vista de ventanas");
      dicho_ = true;
    }
    return true;
  }

  Intenciones& base_;
  EscritorioWayland& escritorio_;
  RegistroSistema& registro_;
  bool dicho_ = false;
};

}  // namespace tramola::linux_
