#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datagramas/canal_datagramas.h"
#include "platform/teclado.h"

// What travels between the application, running as the user, and tramola-entrada, the root
// service that holds the keyboards and the virtual devices. One message a datagram on a
// SOCK_SEQPACKET Unix socket (boundaries kept, nothing reordered). Both ends send `hola` first
// with the version they speak; a peer that speaks another version, or sends a message that does
// not read, is dropped. Keys are kernel key codes (linux/input-event-codes.h), modifiers the
// platform's kMayus/kCtrl/kAlt/kSuper bits. Numbers travel in the machine's own byte order: both
// ends run on the same machine.
namespace tramola::protocolo_entrada {

inline constexpr std::uint32_t kVersion = 1;
// No message is larger; a list past its cap is cut by the writer and refused by the reader.
inline constexpr std::size_t kTamanoMaximo = 64 * 1024;
inline constexpr std::size_t kMaxTeclas = 1500;       // fijarTeclas
inline constexpr std::size_t kMaxPulsos = 4096;       // emitir, escribir
inline constexpr std::size_t kMaxTexto = 2048;        // registro
inline constexpr std::uint16_t kTeclaMaxima = 0x2ff;  // KEY_MAX
// The verdict deadline: the longest the service holds the keyboard for the application.
inline constexpr double kPlazoMaximo = 0.3;
// escribir only: the third level of the layout (AltGr, ISO_Level3_Shift), typed with KEY_RIGHTALT.
// "@" is AltGr+Q on a latam or Spanish layout. The service never counts the right Alt key as Alt
// in the modifiers it reports: on most layouts but the US one it is this key.
inline constexpr Modificadores kAltGr = 32;
// Where the packaged service listens.
inline constexpr std::string_view kRutaSocket = "/run/tramola/entrada.sock";

enum class Tipo : std::uint8_t {
  // The application's.
  fijarTeclas = 1,  // the key presses of interest, with a generation number (one with Fn never
                    // comes: no Linux keyboard tells Fn)
  veredicto = 2,    // the answer to a pedido: swallow the press or pass it
  emitir = 3,       // raw key and button events out through the virtual devices
  // Combinations to type, as if the user's modifiers were up: they are let up, each combination
  // typed, then those the user still holds pressed again. Typed where the keyboard's output is,
  // before the keys held behind a pending press: send it before that press' veredicto.
  escribir = 4,
  bloqMayus = 5,  // Caps Lock that toggles on press, on or off
  opciones = 6,   // the verdict deadline
  // Both sides', first.
  hola = 64,
  // The service's.
  pedido = 65,  // a press of interest waits for its verdict
  // A pedido was passed at the deadline. The service asks nothing more (it passes the keys of
  // interest at once) until the application's next message.
  vencido = 66,
  oido = 67,      // a modifier went down or up, or another key went down (which one is not said)
  registro = 68,  // a log line
  estado = 69,    // how many keyboards are held, and whether the panic chord let them go
};

// A key press: the key with exactly these modifiers.
struct Combinacion {
  std::uint16_t tecla = 0;
  Modificadores modificadores = 0;
  bool operator==(const Combinacion&) const = default;
};

// A raw key event: 1 down, 0 up.
struct Pulso {
  std::uint16_t tecla = 0;
  std::uint8_t valor = 0;
  bool operator==(const Pulso&) const = default;
};

struct Pedido {
  std::uint64_t id = 0;
  std::uint64_t generacion = 0;  // of the fijarTeclas the press matched
  std::uint16_t tecla = 0;
  Modificadores modificadores = 0;
  double tiempo = 0;              // the kernel's time of the event, CLOCK_MONOTONIC seconds
  std::uint32_t dispositivo = 0;  // which keyboard, a number the service gives each
  bool repeticion = false;
  bool operator==(const Pedido&) const = default;
};

// What the application may know of what the user types: enough to tell a lone Super tap and the
// modifiers in force, never the other keys.
struct Oido {
  std::uint16_t tecla = 0;  // the modifier key; 0 for any other key
  bool abajo = false;
  Modificadores modificadores = 0;  // those held after the event
  bool operator==(const Oido&) const = default;
};

struct Estado {
  std::uint32_t teclados = 0;  // keyboards grabbed
  bool panico = false;         // the panic chord let every grab go until the app reconnects
  bool operator==(const Estado&) const = default;
};

// One message as it was read; only the fields of its type are set.
struct Mensaje {
  Tipo tipo{};
  std::uint64_t numero = 0;     // version (hola), generation (fijarTeclas), id (veredicto, vencido)
  bool si = false;              // veredicto: swallow; bloqMayus: on
  double plazo = kPlazoMaximo;  // opciones
  std::vector<Combinacion> combinaciones;  // fijarTeclas, escribir
  std::vector<Pulso> pulsos;               // emitir
  Pedido pedido;
  Oido oido;
  Estado estado;
  std::string texto;  // registro
};

std::vector<std::uint8_t> hola();
std::vector<std::uint8_t> fijarTeclas(std::uint64_t generacion,
                                      std::span<const Combinacion> teclas);
std::vector<std::uint8_t> veredicto(std::uint64_t id, bool tragar);
std::vector<std::uint8_t> emitir(std::span<const Pulso> pulsos);
std::vector<std::uint8_t> escribir(std::span<const Combinacion> combinaciones);
std::vector<std::uint8_t> bloqMayus(bool activo);
std::vector<std::uint8_t> opciones(double plazo);
std::vector<std::uint8_t> pedido(const Pedido& p);
std::vector<std::uint8_t> vencido(std::uint64_t id);
std::vector<std::uint8_t> oido(const Oido& o);
std::vector<std::uint8_t> registro(std::string_view linea);
std::vector<std::uint8_t> estado(const Estado& e);

// None for a message that is not whole, too long, has trailing bytes, a count past its cap, a key
// past KEY_MAX, modifiers other than Shift/Ctrl/Alt/Super (and Fn in fijarTeclas, AltGr in
// escribir), or no known type; `error` says which.
std::optional<Mensaje> leer(std::span<const std::uint8_t> datos, std::string& error);

// One end of a connected SOCK_SEQPACKET socket. Never blocks; does not own the descriptor.
class Canal : public CanalDatagramas {
 public:
  explicit Canal(int fd) : CanalDatagramas(fd, kTamanoMaximo) {}
};

// A socket connected to the service at `ruta` (non-blocking, close-on-exec), or -1 with `error`
// saying why.
int conectar(std::string_view ruta, std::string& error);

}  // namespace tramola::protocolo_entrada
