#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"
#include "platform/teclado.h"

namespace tramola {

// Event types. The numbers are the ones scenario files and transcripts give them; a type's bit in
// a tap's mask is bitDeTipo of its number.
namespace tipo_evento {
inline constexpr std::uint32_t kIzquierdoAbajo = 1;
inline constexpr std::uint32_t kIzquierdoArriba = 2;
inline constexpr std::uint32_t kDerechoAbajo = 3;
inline constexpr std::uint32_t kTeclaAbajo = 10;
inline constexpr std::uint32_t kTeclaArriba = 11;
// A modifier key went down or up: the event's key is that key, its modifiers those held after.
inline constexpr std::uint32_t kModificadores = 12;
inline constexpr std::uint32_t kRueda = 22;
inline constexpr std::uint32_t kOtroAbajo = 25;
inline constexpr std::uint32_t kOtroArriba = 26;
inline constexpr std::uint32_t kGesto = 29;
inline constexpr std::uint32_t kAumento = 30;
inline constexpr std::uint32_t kDeslizamiento = 31;
// Pseudo-types delivered to a tap that the system disabled.
inline constexpr std::uint32_t kTapDeshabilitadoPorTiempo = 0xFFFFFFFEu;
inline constexpr std::uint32_t kTapDeshabilitadoPorUsuario = 0xFFFFFFFFu;
}  // namespace tipo_evento

// The system disabled the tap (its callback was too slow, or on certain user input).
inline constexpr bool esAvisoTapDeshabilitado(std::uint32_t tipo) {
  return tipo == tipo_evento::kTapDeshabilitadoPorTiempo ||
         tipo == tipo_evento::kTapDeshabilitadoPorUsuario;
}

inline constexpr std::uint64_t bitDeTipo(std::uint32_t tipo) {
  return std::uint64_t{1} << tipo;
}

// One input event with the fields the engine reads or writes. Fields that do not apply to the
// event's type stay at zero.
struct Evento {
  std::uint32_t tipo = 0;
  Modificadores modificadores = 0;  // held with the key, the button or the scroll
  Punto ubicacion;                  // global display coordinates, origin top left
  std::int64_t datosUsuario = 0;    // kMarcaPropia on the events Tramola synthesises
  // When it happened, in seconds of the monotonic clock (Reloj::monotonico); intervals between
  // events are read from these, not from when each one is handled.
  double tiempo = 0;
  // The device it came from, as its backend numbers them (XInput 2's device id on X11, the event
  // node's number for an evdev device); 0 when it is not known.
  std::int32_t dispositivo = 0;
  // Keyboard: the kernel's key code (media keys included); -1 for a key that could not be told.
  std::int32_t tecla = 0;
  bool autorepeticion = false;
  std::u16string texto;
  // Mouse.
  std::int64_t boton = 0;
  // Scroll wheel.
  std::int64_t faseMomentum = 0;

  bool operator==(const Evento&) const = default;
};

enum class UbicacionTap { hid, sesion };
enum class OpcionTap { puedeTragar, soloEscucha };
enum class Veredicto { pasar, tragar };

// Called on the main thread for each event of the tap's mask (and for the disabled pseudo-types).
using CallbackTap = std::function<Veredicto(std::uint32_t tipo, const Evento& evento)>;

// A key press that the callback of a tap that may swallow can take: a key down of `tecla` with
// exactly the modifiers `modificadores` (Shift, Control, Alt, Super).
struct TeclaDeInteres {
  std::int32_t tecla = 0;
  Modificadores modificadores = 0;
  // F5 with the reload rule on: in a browser the press is the page's reload.
  bool recargaNavegador = false;
  bool operator==(const TeclaDeInteres&) const = default;
};

// An event tap attached to the main run loop (common modes). Dropping the handle detaches it
// from the run loop, disables it and invalidates it, in that order.
class TapEventos {
 public:
  virtual ~TapEventos() = default;
  // The system disables a tap whose callback is too slow; the tap's owner enables it again.
  virtual void habilitar(bool habilitado) = 0;
  // The key presses its owner can take from now on. A platform whose taps see every key has no
  // use for it; one that must claim keys beforehand (X11's key grabs) claims exactly these, and
  // its callback sees no other key press.
  virtual void fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) { (void)teclas; }
};
using ManijaTap = std::unique_ptr<TapEventos>;

// Event taps on the user's event stream, and posting of synthetic events.
class Eventos {
 public:
  virtual ~Eventos() = default;
  // A tap at the head of the existing ones, already attached to the main run loop; none when the
  // platform refuses (no permission).
  virtual ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                             CallbackTap callback) = 0;

  // Whether this desktop can ever give taps. Where it cannot (a session that gives no program the
  // others' input) a refused tap is final and nobody tries again; elsewhere a refusal is a
  // missing permission that may come later.
  virtual bool admiteTaps() const { return true; }
  // Whether an F key of the top row is only its own key. Where it is not (the Mac's keyboards),
  // the same key also comes as the media key or special key printed on it, and each of them
  // stands for the F key's row; where it is (Linux: F1 is KEY_F1, and the brightness key beside
  // it is the desktop's), only the F key does.
  virtual bool teclasFSoloFunciones() const { return false; }

  virtual void publicar(const Evento& evento, UbicacionTap ubicacion) = 0;
  // Where the pointer is now, global display coordinates; none when it cannot be read.
  virtual std::optional<Punto> posicionPuntero() = 0;
};

}  // namespace tramola
