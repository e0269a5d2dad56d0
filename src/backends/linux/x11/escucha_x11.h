#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/eventos_x11.h"
#include "backends/linux/x11/propios_x11.h"
#include "backends/linux/x11/traduccion_x11.h"
#include "platform/eventos.h"

namespace tramola::linux_ {

// The tap that only listens, on X11. What it is for is the lone Super: a modifier key going down
// or up is a modifier change with the modifiers held after it and the server's time of it, and any
// other key or button pressed meanwhile (a key-down event; a mouse button press, the wheel's a
// scroll) tells that Super was not alone. A key nobody takes must cost the user nothing, so it
// hears no key unless it must: the modifier changes come from XKB's state notifications, which only
// modifier keys send, and XInput 2 raw key and button presses of the master devices (which arrive
// whatever window has the focus and whoever grabs) are selected only while Super is down. A Super
// released before that selection is in force (faster than any hand) is no lone tap: what was
// pressed meanwhile cannot be known. Tramola's own posted events carry the engine's marker: those
// noted in the diary (XTest), and whatever comes from the virtual device of `nodoPropio`. Served on
// the main queue with the process' connection.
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
  void alEstado(unsigned codigoX, bool abajo, unsigned estadoX, unsigned long tiempoX);
  void alTecla(unsigned codigoX, int origen, unsigned long tiempoX);
  void alBoton(unsigned botonX, int origen, unsigned long tiempoX);
  // An event's X time on the monotonic clock.
  double tiempo(unsigned long tiempoX) const;
  bool propio(int tipoX, unsigned detalle, int origen);
  void escucharTodo(bool si);

  ConexionX11& conexion_;
  TraduccionX11& traduccion_;
  DiarioPropio& diario_;
  OrigenesPropiosX11 propios_;
  CallbackTap callback_;
  bool habilitado_ = true;
  std::vector<int> xtest_;
  Modificadores modificadores_ = 0;  // held, as the last state notification said
  Suscripcion todo_;                 // the raw presses, while Super is down
  // A Super release already waiting when the raw presses were selected: see above.
  bool superIncierto_ = false;
  std::vector<Suscripcion> suscripciones_;
};

}  // namespace tramola::linux_
