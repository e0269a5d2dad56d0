#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tramola {

// One finger on a touchpad, normalised to the pad: x 0 at the left edge … 1 at the right edge,
// y 0 at the edge nearest the user … 1 at the far edge (moving the fingers away is moving up).
struct Dedo {
  float x = 0;
  float y = 0;
  bool operator==(const Dedo&) const = default;
};

// Opaque reference to one touchpad, valid while the list that gave it is alive.
struct DispositivoMT {
  std::uintptr_t id = 0;
  bool operator==(const DispositivoMT&) const = default;
};

// Receives contact frames: the fingers down, in the device's order (none: no finger on the pad),
// and the frame's time in seconds, of which only differences count. The fingers are the sender's
// and valid during the call only. Called on a thread of the backend's own, possibly several at
// once for several devices; the receiver serialises if it must.
class ReceptorCuadros {
 public:
  virtual void alRecibirCuadro(DispositivoMT dispositivo, std::span<const Dedo> dedos,
                               double marcaTiempo) noexcept = 0;

 protected:
  ~ReceptorCuadros() = default;
};

class ListaDispositivosMT {
 public:
  virtual ~ListaDispositivosMT() = default;
  virtual std::size_t cantidad() const = 0;
  virtual DispositivoMT dispositivo(std::size_t i) const = 0;
};
// Copy = retain, drop = release.
using RefListaDispositivos = std::shared_ptr<const ListaDispositivosMT>;

// The platform's touchpads: made ready once, then listed, each one followed by one receiver and
// started or stopped.
class Multitouch {
 public:
  virtual ~Multitouch() = default;
  // Makes the facility ready; false while it cannot be, with `motivo` saying why in the user's
  // words (a log line without the "Tramola: " in front), or left empty where there is nothing to
  // say: a machine with no touchpad facility at all.
  virtual bool cargar(std::string& motivo) = 0;
  // One entry per touchpad present; none when the facility cannot list devices.
  virtual RefListaDispositivos crearListaDispositivos() = 0;
  virtual void registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) = 0;
  virtual void desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) = 0;
  virtual void iniciarDispositivo(DispositivoMT d) = 0;
  virtual void detenerDispositivo(DispositivoMT d) = 0;
};

}  // namespace tramola
