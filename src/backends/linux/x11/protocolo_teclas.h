#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datagramas/canal_datagramas.h"
#include "platform/eventos.h"

namespace tramola::linux_ {

// What travels between the application and the process that holds its key grabs, one message a
// datagram (a SOCK_SEQPACKET socket pair: the boundaries are kept, nothing is reordered). Both ends
// are the same build, started together; the first message of the grabs' process says which
// version of this protocol it speaks, and the application stops it at the first message it cannot
// read.
namespace protocolo_teclas {

inline constexpr std::uint32_t kVersion = 2;
// No message is larger: a key list past it is cut (nobody stores thousands of shortcuts).
inline constexpr std::size_t kTamanoMaximo = 64 * 1024;
inline constexpr std::size_t kMaxTeclas = 1500;
inline constexpr std::size_t kMaxTexto = 2048;

enum class Tipo : std::uint8_t {
  // The application's.
  fijarTeclas = 1,  // the key presses it can take, with a generation number
  veredicto = 2,    // the answer to a press
  habilitar = 3,    // ask again (after a time-out disabled the asking)
  soltar = 4,       // let go of every grab until retomar (the application is about to stop)
  retomar = 5,
  bloqMayus = 6,  // Caps Lock that toggles on press, on or off
  opciones = 7,   // the deadline, whether to time the answers
  propia = 8,     // a key press of Tramola's own is on its way: not the user's
  // The grabs' process'.
  hola = 64,       // version, once, first
  pedido = 65,     // a grabbed press waits for its verdict
  vencido = 66,    // a press was passed at the deadline; no more asking until habilitar
  hechas = 67,     // the grabs of a generation are in place; with those another client holds
  registro = 68,   // a log line
  suelto = 69,     // every grab is let go, as soltar asked
  respuesta = 70,  // how long the keyboard stayed frozen for a press (when timing was asked for)
  estadoBloqMayus = 71,  // whether Caps Lock's grab is in force
  liberado = 72,         // the press `numero` was answered and the server has thawed the keyboard
};

struct Pedido {
  std::uint64_t id = 0;
  double llegada = 0;      // when the press reached the grabs, on CLOCK_MONOTONIC (seconds)
  std::uint32_t tipo = 0;  // the event type: a key down
  Evento evento;           // as the engine reads it (its text and marker stay empty)
  std::uint32_t codigoX = 0;
  bool desdeXTest = false;
  bool desdeDispositivoPropio = false;
  bool recargaNavegador = false;
};

struct Opciones {
  double plazo = 0.3;
  bool medir = false;
};

// One message as it was read.
struct Mensaje {
  Tipo tipo{};
  std::uint64_t numero = 0;  // generation (fijarTeclas, hechas), id (veredicto), version (hola)
  bool si = false;           // veredicto: swallow; habilitar, bloqMayus, estadoBloqMayus: on
  double segundos = 0;       // respuesta
  std::vector<TeclaDeInteres> teclas;  // fijarTeclas; hechas: those another client holds
  Pedido pedido;
  Opciones opciones;
  std::string texto;                  // registro
  unsigned codigoX = 0, estadoX = 0;  // propia: the X keycode and the modifiers it comes with
};

std::vector<std::uint8_t> fijarTeclas(std::uint64_t generacion,
                                      std::span<const TeclaDeInteres> teclas);
std::vector<std::uint8_t> veredicto(std::uint64_t id, bool tragar);
std::vector<std::uint8_t> simple(Tipo tipo);               // soltar, retomar, suelto, vencido
std::vector<std::uint8_t> conBandera(Tipo tipo, bool si);  // habilitar, bloqMayus, estadoBloqMayus
std::vector<std::uint8_t> opciones(const Opciones& o);
std::vector<std::uint8_t> propia(unsigned codigoX, unsigned estadoX);
std::vector<std::uint8_t> hola();
std::vector<std::uint8_t> pedido(const Pedido& p);
std::vector<std::uint8_t> hechas(std::uint64_t generacion, std::span<const TeclaDeInteres> ajenas);
std::vector<std::uint8_t> registro(std::string_view linea);
std::vector<std::uint8_t> respuesta(double segundos);
std::vector<std::uint8_t> liberado(std::uint64_t id);

// None for a message that is not whole, too long, or of no known type; `error` says what.
std::optional<Mensaje> leer(std::span<const std::uint8_t> datos, std::string& error);

}  // namespace protocolo_teclas

// One end of the socket pair. Never blocks.
class CanalTeclas : public CanalDatagramas {
 public:
  explicit CanalTeclas(int fd) : CanalDatagramas(fd, protocolo_teclas::kTamanoMaximo) {}
};

}  // namespace tramola::linux_
