#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/conexion_x11.h"
#include "backends/linux/eventos_x11.h"
#include "backends/linux/propios_x11.h"
#include "backends/linux/traduccion_x11.h"
#include "platform/eventos.h"

namespace tramola::linux_ {

// The tap that only listens, on X11: XInput 2 raw events of the master devices on the root
// window, which arrive whatever window has the focus and whoever grabs, and are never taken from
// anyone. A modifier key going down or up is a modifier change whose flags are the modifiers held
// after it; a mouse button press is its press (the wheel's buttons a scroll). Other key presses
// come to it as key-down events: on X11 the tap that may swallow sees only the keys it claimed,
// so this is where the others are heard. Tramola's own posted events carry the engine's marker:
// those noted in the diary (XTest), and whatever comes from the virtual device of `nodoPropio`.
// Served on the main queue with the process' connection.
class EscuchaX11 final : public TapEventos {
 public:
  // None when the server has no XInput 2.2, with the reason in `error`.
  static std::unique_ptr<EscuchaX11> crear(ConexionX11& conexion, TraduccionX11& traduccion,
                                           DiarioPropio& diario, const std::string& nodoPropio,
                                           CallbackTap callback, std::string& error);
  ~EscuchaX11() override;
  EscuchaX11(const EscuchaX11&) = delete;
  EscuchaX11& operator=(const EscuchaX11&) = delete;

  void habilitar(bool habilitado) override { habilitado_ = habilitado; }

 private:
  EscuchaX11(ConexionX11& c, TraduccionX11& t, DiarioPropio& d, const std::string& nodo,
             CallbackTap cb)
      : conexion_(c),
        traduccion_(t),
        diario_(d),
        propios_(c.pantalla(), nodo),
        callback_(std::move(cb)) {}
  void alTecla(unsigned codigoX, int origen, bool abajo);
  void alBoton(unsigned botonX, int origen);
  bool propio(int tipoX, unsigned detalle, int origen);

  ConexionX11& conexion_;
  TraduccionX11& traduccion_;
  DiarioPropio& diario_;
  OrigenesPropiosX11 propios_;
  CallbackTap callback_;
  bool habilitado_ = true;
  std::vector<int> xtest_;
  std::map<unsigned, std::uint64_t> modificadores_;  // X keycode held → its modifier flag
  std::vector<Suscripcion> suscripciones_;
};

}  // namespace tramola::linux_
