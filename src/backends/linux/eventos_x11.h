#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/linux/conexion_x11.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"

namespace tramola::linux_ {

// The XInput 2 ids of the XTEST slave devices, through which every XTest event enters the server.
std::vector<int> dispositivosXTest(Display* dpy);

// Tramola's own events on X11. An X event has no field where a marker could travel, and every
// program that synthesises input through XTest shares the same two devices, so the marker is
// kept beside the events instead: each event posted is written down (its X type and detail)
// before it is sent, and an input event counts as Tramola's own when it comes from one of the
// XTEST slave devices (XInput 2 source id) and matches the oldest such note not yet claimed.
// Notes older than kVidaNota are forgotten, so another program's synthetic key can never be taken
// for ours long after. Whoever reads input events from X gives ours the marker of the engine.
class DiarioPropio {
 public:
  static constexpr double kVidaNota = 1.0;
  static constexpr std::size_t kMaxNotas = 256;

  explicit DiarioPropio(const Reloj& reloj) : reloj_(reloj) {}

  // `tipoX`: KeyPress, KeyRelease, ButtonPress or ButtonRelease; `detalle`: keycode or button.
  void anotar(int tipoX, unsigned detalle);
  // Whether the event is one of ours; claims the note that says so.
  bool reconocer(int tipoX, unsigned detalle, bool desdeXTest);

 private:
  struct Nota {
    int tipoX;
    unsigned detalle;
    double cuando;
  };
  void olvidarViejas();

  const Reloj& reloj_;
  std::deque<Nota> notas_;
};

// Posting synthetic events with XTest on the process' X connection: mouse buttons at the pointer
// and media keys as the keysyms desktops bind. Event taps are not offered yet: creating one is
// refused, as a platform without the permission does, and the engine keeps retrying quietly.
// Keyboard events with platform key codes are not posted yet either. Main thread only.
class EventosX11 final : public Eventos {
 public:
  // None when the server has no XTest, with the reason in `error`.
  static std::unique_ptr<EventosX11> abrir(ConexionX11& conexion, const Reloj& reloj,
                                           RegistroSistema& registro, std::string& error);
  EventosX11(const EventosX11&) = delete;
  EventosX11& operator=(const EventosX11&) = delete;

  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override;
  void publicar(const Evento& evento, UbicacionTap ubicacion) override;
  std::optional<Punto> posicionPuntero() override;

  DiarioPropio& diario() { return diario_; }

 private:
  EventosX11(Display* dpy, const Reloj& reloj, RegistroSistema& registro)
      : dpy_(dpy), diario_(reloj), registro_(registro) {}
  void boton(unsigned botonX, bool abajo);
  void teclaMultimedia(const Evento& e);

  Display* dpy_;
  DiarioPropio diario_;
  RegistroSistema& registro_;
  std::set<unsigned long> sinTecla_;  // keysyms already reported as missing from the keymap
};

}  // namespace tramola::linux_
