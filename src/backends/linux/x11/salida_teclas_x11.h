#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/traduccion_x11.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::linux_ {

// Key presses posted with XTest: the key on the X keycode of the current keymap, with the
// modifiers set to exactly the event's for the moment of the press (modifier keys
// that are down and not wanted are let up, wanted ones are pressed, and all is put back after the
// release). An event that carries text types that text instead: the character's keysym at its
// shift level, or, where the keymap lacks it, on a spare keycode mapped to it for the moment and
// restored a little later, once the focused client has read it.
//
// A modifier that the user holds on a real keyboard cannot be let up through XTest's own device;
// then the press waits, with the presses posted after it, until the user lets that modifier up
// (at most kEsperaMaxima seconds), so that "@" typed on Super+2 never reaches the client as
// Super+@. One held through XTest itself (xdotool, a VNC server, an on-screen keyboard) is let
// up, and pressed again after the key only if the user still holds it then: a release of the user's
// that came meanwhile (which the server drops, the key being up) is read from the raw events, and
// the key's state from the server at that moment. Main thread only.
class SalidaTeclasX11 {
 public:
  static constexpr double kEsperaMaxima = 2.0;
  static constexpr double kIntervaloEspera = 0.02;
  static constexpr double kDemoraRestaurar = 0.25;

  // `anotar` is told of every key event just before it is sent (X type, keycode, and for the
  // press of the key itself the modifier state it comes with; 0 for the modifier keys).
  SalidaTeclasX11(ConexionX11& conexion, TraduccionX11& traduccion, ColaPrincipal& cola,
                  RegistroSistema& registro, std::function<void(int, unsigned, unsigned)> anotar);
  ~SalidaTeclasX11();
  SalidaTeclasX11(const SalidaTeclasX11&) = delete;
  SalidaTeclasX11& operator=(const SalidaTeclasX11&) = delete;

  // A key down (`abajo`) or up event: its key, modifiers and text.
  void publicar(const Evento& evento, bool abajo);

  // The keysym that types `c`; 0 for a surrogate half.
  static unsigned long keysymDeCaracter(char16_t c);

 private:
  struct Pulsacion {
    std::int32_t tecla = 0;
    unsigned codigoX = 0;
    std::vector<unsigned> soltadas;     // modifier keys let up for the press, pressed again after
    std::vector<unsigned> presionadas;  // modifier keys pressed for it, let up after
    bool repuesta = false;              // the spare keycode to restore
  };
  struct Pendiente {
    Evento evento;
    bool abajo;
  };

  bool intentarPresionar(const Evento& e, bool forzar = false);
  void soltar(const Evento& e);
  // Where `keysym` is on the keymap: the keycode and whether it needs Shift; none when absent.
  std::optional<std::pair<unsigned, bool>> ubicar(unsigned long keysym) const;
  unsigned teclaRepuesto(unsigned long keysym);
  void restaurarRepuesto();
  void esperar();
  void enviar(unsigned codigoX, bool abajo, unsigned estadoX = 0);
  bool estaAbajo(unsigned codigoX) const;
  // Raw key releases are read while some modifier is let up for a key: the user's tell that the
  // user no longer holds it.
  void alSoltarCrudo(unsigned codigoX);
  void seguirSoltadas();
  // The modifier keys down now whose modifier (among Shift, Control, Alt, Super) is in `bits`.
  std::vector<unsigned> modificadoresAbajo(unsigned bits) const;

  ConexionX11& conexion_;
  TraduccionX11& traduccion_;
  ColaPrincipal& cola_;
  RegistroSistema& registro_;
  std::function<void(int, unsigned, unsigned)> anotar_;
  Display* dpy_;

  std::vector<Pulsacion> abiertas_;  // pressed and not yet released
  std::deque<Pendiente> pendientes_;
  double esperando_ = 0;   // seconds waited for the user's modifiers
  unsigned repuesto_ = 0;  // the spare keycode while it is mapped
  unsigned long keysymRepuesto_ = 0;
  int restauraciones_ = 0;  // restorations on their way; the last one restores
  bool avisadoSinRepuesto_ = false;
  std::map<unsigned, int> propiasSoltadas_;  // our releases the raw events have not shown yet
  Suscripcion seleccionSoltar_, escuchaSoltar_;
  std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

}  // namespace tramola::linux_
