#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

namespace tramola::banco {

// CLOCK_MONOTONIC in nanoseconds: the clock of every time the bench compares, its own and the
// one its helper program writes.
std::int64_t ahoraNs();

// What a grabbed key is expected to do, and how the window sees it done.
enum class Efecto {
  ninguno,           // nothing but the probe
  laMisma,           // the key itself reaches the window (passed on)
  ventanaIzquierda,  // the window lands on the left half of the screen
  ventanaDerecha,    // … on the right half
  arroba,            // an "@" reaches the window
  arranque,          // a command starts (a line on the FIFO)
  portapapeles,      // another client takes the CLIPBOARD selection
};

struct Combinacion {
  std::vector<KeySym> modificadores;
  KeySym tecla = NoSymbol;
};

// One press, in seconds from sending it.
struct Intento {
  std::optional<double> sonda;   // the key nobody takes, sent right after, at the window
  std::optional<double> efecto;  // the effect
  bool teclaLlego = false;       // the press itself reached the window
};

// A request some client made after the measurer started (XRecord), when it was read.
struct PedidoX {
  std::int64_t ns;
  XID cliente;  // the client's resource base
  std::uint8_t mayor;
};

// The measuring client: a window that holds the focus and stamps each event it receives, the
// keys sent with XTest from the same process (one clock for both ends), and every request of
// the clients that connect later, recorded as the server reads it.
class MedidorTeclas {
 public:
  // `fifo`: where the started commands write their start.
  static std::unique_ptr<MedidorTeclas> abrir(const std::string& pantalla, const std::string& fifo,
                                              std::string& error);
  ~MedidorTeclas();
  MedidorTeclas(const MedidorTeclas&) = delete;
  MedidorTeclas& operator=(const MedidorTeclas&) = delete;

  // The window mapped by the window manager, focused and active; why not otherwise.
  std::string enfocar();

  // Sends `c` (its modifiers held, the key pressed and let go) and, with `conSonda`, the probe
  // key right after; waits up to `plazo` seconds for the probe and `efecto`, then lets the
  // modifiers go. Between presses every key still down is let go.
  Intento probar(const Combinacion& c, Efecto efecto, bool conSonda, double plazo);

  // Starts recording the requests of every client that connects from now on (the window manager
  // and the desktop's services are left out when they started before); why not, when it fails.
  std::string grabarPedidos();

  // Serves the window's events and the recording for `segundos`.
  void atender(double segundos);
  // The requests recorded since the last call.
  std::vector<PedidoX> tomarPedidos();
  // Waits up to `segundos` for a key grab (X_GrabKey) made at or after `desdeNs`; when it was
  // seen, within 0.2 ms of the server reading it.
  std::optional<std::int64_t> esperarCaptura(std::int64_t desdeNs, double segundos);

 private:
  MedidorTeclas() = default;
  static void alGrabar(XPointer yo, XRecordInterceptData* datos);
  // One pass: waits up to `hastaNs` for anything to read, then serves all of it.
  void servir(std::int64_t hastaNs);
  void servirEvento(XEvent& e, std::int64_t ns);
  void leerFifo();
  void soltarTeclas();
  void recogerPedidos();
  KeyCode codigo(KeySym s);

  Display* cliente_ = nullptr;  // the window's connection
  Display* teclado_ = nullptr;  // XTest
  Display* control_ = nullptr;  // the recording's context
  Display* datos_ = nullptr;    // the recording's data
  XRecordContext contexto_ = 0;
  Window ventana_ = 0;
  int eventoFixes_ = 0;
  Atom portapapeles_ = None;
  int fifo_ = -1;
  std::string resto_;
  KeyCode sonda_ = 0;

  // What the current press waits for, and what came.
  struct Espera {
    std::int64_t t0 = 0;
    KeyCode tecla = 0;
    Efecto efecto = Efecto::ninguno;
    bool conSonda = false;
    Intento r;
  } espera_;
  bool esperando_ = false;
  std::vector<PedidoX> pedidos_;
};

}  // namespace tramola::banco
