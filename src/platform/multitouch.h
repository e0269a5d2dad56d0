#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tramola {

// A contact frame is `cantidad` touch records of kBytesPorToque bytes each, back to back.
// Only the two position floats are part of the contract; the other bytes are the backend's.
inline constexpr std::size_t kBytesPorToque = 96;
inline constexpr std::size_t kDesplazamientoX = 32;  // float, 0 left edge … 1 right edge
inline constexpr std::size_t kDesplazamientoY = 36;  // float, 0 nearest the user … 1 far edge

// Writes finger `i`'s position into a frame's records, as a backend fills them.
inline void escribirPosicionToque(std::byte* registros, std::size_t i, float x, float y) {
  std::memcpy(registros + i * kBytesPorToque + kDesplazamientoX, &x, sizeof x);
  std::memcpy(registros + i * kBytesPorToque + kDesplazamientoY, &y, sizeof y);
}

// Opaque reference to one trackpad, valid while the list that gave it is alive.
struct DispositivoMT {
  std::uintptr_t id = 0;
  bool operator==(const DispositivoMT&) const = default;
};

// Receives contact frames. Called on a thread of the backend's own, possibly several at once
// for several devices; the receiver serialises if it must.
class ReceptorCuadros {
 public:
  virtual int alRecibirCuadro(DispositivoMT dispositivo, const std::byte* toques,
                              std::int32_t cantidad, double marcaTiempo) noexcept = 0;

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

// The multitouch framework: loaded at run time, then the five device operations.
class Multitouch {
 public:
  virtual ~Multitouch() = default;
  // Loads the framework and resolves its five entry points; false when any is missing.
  virtual bool cargar() = 0;
  // One entry per multitouch trackpad present; none when the framework cannot list devices.
  virtual RefListaDispositivos crearListaDispositivos() = 0;
  virtual void registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) = 0;
  virtual void desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) = 0;
  virtual void iniciarDispositivo(DispositivoMT d) = 0;
  virtual void detenerDispositivo(DispositivoMT d) = 0;
};

}  // namespace tramola
