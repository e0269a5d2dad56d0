#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/proceso_teclas_x11.h"
#include "backends/linux/x11/salida_teclas_x11.h"
#include "backends/linux/x11/traduccion_x11.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// The XInput 2 ids of the XTEST slave devices, through which every XTest event enters the server.
std::vector<int> dispositivosXTest(Display* dpy);

// How the tap that may swallow serves its grabs.
struct OpcionesCaptura {
  double plazo = 0.3;  // seconds the main queue has to answer a press
  // Whether the front application is a web browser; asked on the main queue, for F5 with the
  // reload rule on.
  std::function<bool()> navegadorAlFrente;
  // Called on the serving thread with the seconds the keyboard stayed frozen for each press it
  // answered, for measurements.
  std::function<void(double)> alResponder;
  // Called on the main queue with the keys of interest that another client holds, whenever the
  // grabs were redone and that list changed.
  std::function<void(const std::vector<TeclaDeInteres>&)> alCambiarAjenas;
  // The event node of Tramola's virtual input device: what comes from it is Tramola's own. Empty
  // without the device.
  std::string nodoPropio;
  // The program that holds the grabs; empty: the one rutaProgramaTeclas() finds.
  std::string programa;
  // Called before each press is decided: what the rules read from memory is brought up to the
  // events that came before it (the main connection's, such as a new active window).
  std::function<void()> antesDeDecidir;
};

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
  const Reloj& reloj() const { return reloj_; }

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

// The platform's event taps and posting on X11. The tap that may swallow is key grabs held by a
// process of their own (CapturaTeclasX11 over ProcesoTeclasX11, which Caps Lock without delay
// shares); the tap that listens reads XInput 2 raw events (EscuchaX11); neither sees the mouse's
// presses on window buttons or the system's gestures, which X11 does not deliver to anyone.
// Posting goes through XTest on the process' X connection: keys with their modifiers and text
// (SalidaTeclasX11), mouse buttons at the pointer, and media keys as the keysyms desktops bind.
// Every event posted is written in the listening tap's diary, and every key press is told to the
// grabs' process, so that both give Tramola's own events the engine's marker. Main thread only.
class EventosX11 final : public Eventos {
 public:
  // None when the server has no XTest, with the reason in `error`.
  static std::unique_ptr<EventosX11> abrir(ConexionX11& conexion, ColaPrincipal& cola,
                                           VigiaDescriptores& vigia, const Reloj& reloj,
                                           RegistroSistema& registro, std::string& error);
  ~EventosX11() override;
  EventosX11(const EventosX11&) = delete;
  EventosX11& operator=(const EventosX11&) = delete;

  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override;
  void publicar(const Evento& evento, UbicacionTap ubicacion) override;
  std::optional<Punto> posicionPuntero() override;
  bool teclasFSoloFunciones() const override { return true; }

  DiarioPropio& diario() { return diario_; }

  // How the taps made from now on serve their grabs (the deadline, the browser question, the
  // virtual device whose events are Tramola's own …); the tap that listens reads the node too.
  OpcionesCaptura& opcionesCaptura() { return opcionesCaptura_; }
  // The process that holds the key grabs, started on first use (the program is opcionesCaptura's
  // at that moment); none when it cannot be started, with one log line.
  ProcesoTeclasX11* procesoTeclas();

 private:
  EventosX11(ConexionX11& conexion, ColaPrincipal& cola, VigiaDescriptores& vigia,
             const Reloj& reloj, RegistroSistema& registro);
  void anotar(int tipoX, unsigned detalle, unsigned estadoX);
  void boton(unsigned botonX, bool abajo);
  void teclaMultimedia(const Evento& e);

  ConexionX11& conexion_;
  ColaPrincipal& cola_;
  VigiaDescriptores& vigia_;
  Display* dpy_;
  DiarioPropio diario_;
  RegistroSistema& registro_;
  std::unique_ptr<ProcesoTeclasX11> proceso_;
  bool procesoIntentado_ = false;
  std::unique_ptr<TraduccionX11> traduccion_;
  std::unique_ptr<SalidaTeclasX11> salida_;
  OpcionesCaptura opcionesCaptura_;
  std::set<unsigned long> sinTecla_;  // keysyms already reported as missing from the keymap
};

}  // namespace tramola::linux_
