#pragma once

#include "backends/linux/x11/ventanas_ewmh.h"
#include "platform/lista_ventanas.h"

namespace tramola::linux_ {

// The window manager's client list (_NET_CLIENT_LIST_STACKING) front to back, without the
// minimised windows, those of other desktops and the desktop itself. The number is the X
// window id; the layer is 20 for docks and panels, 3 for windows kept above, 0 otherwise;
// bounds are the frames in root coordinates.
class ListaVentanasX11 final : public ListaVentanas {
 public:
  explicit ListaVentanasX11(const VentanasEwmh& ventanas) : ventanas_(ventanas) {}

  std::optional<std::vector<InfoVentana>> ventanasEnPantalla() const override;

  static constexpr std::int64_t kCapaDock = 20;
  static constexpr std::int64_t kCapaArriba = 3;

 private:
  const VentanasEwmh& ventanas_;
};

}  // namespace tramola::linux_
