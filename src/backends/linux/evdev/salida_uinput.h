#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/eventos.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Where evdev events are written: the virtual device, or a recorder that keeps them instead.
class DestinoEvdev {
 public:
  virtual ~DestinoEvdev() = default;
  // 0, or a negative errno.
  virtual int escribir(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) = 0;
};

struct CodigoEvdev {
  std::uint16_t tipo;  // EV_KEY, EV_REL
  std::uint16_t codigo;
  bool operator==(const CodigoEvdev&) const = default;
};

// What the virtual device says it can send. The kernel drops every event of a code the device did
// not declare, so `escritos` holds every code that Tramola's actions write, and nothing more;
// `paraClasificar` holds the codes declared only so that udev and libinput take the device for a
// mouse (a left button and relative motion) and its middle button reaches the pointer. Those are
// never written.
struct DescripcionDispositivo {
  std::string_view nombre;
  std::span<const CodigoEvdev> escritos;
  std::span<const CodigoEvdev> paraClasificar;
};
const DescripcionDispositivo& descripcionTramola();

// Posting synthetic events as evdev events: each key or button change is written, then
// SYN_REPORT, so the compositor or the X server handles it as from any keyboard or mouse. Keys
// with modifiers press the modifiers' left-hand keys first and release them after; a key
// event with text types its first character as a US keyboard would (Shift and the key), since
// evdev carries no text. A code the device does not declare, or a character without a key, is not
// written: one log line the first time. Writing needs no allocation.
//
// Taps and the pointer position are not evdev's: they come from `resto` (the X display's events)
// where there is one. Without it no tap can be made, and the pointer position is the origin: the
// virtual device's button acts wherever the pointer is, whatever position the event carries.
// Main thread only.
class SalidaUinput final : public Eventos {
 public:
  SalidaUinput(DestinoEvdev& destino, RegistroSistema& registro, Eventos* resto = nullptr)
      : destino_(destino), registro_(registro), resto_(resto) {}
  SalidaUinput(const SalidaUinput&) = delete;
  SalidaUinput& operator=(const SalidaUinput&) = delete;

  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override;
  void publicar(const Evento& evento, UbicacionTap ubicacion) override;
  std::optional<Punto> posicionPuntero() override;
  bool admiteTaps() const override { return resto_ && resto_->admiteTaps(); }
  // Linux's F keys, whatever the desktop.
  bool teclasFSoloFunciones() const override { return true; }

 private:
  static constexpr std::size_t kCodigos = 0x300;  // KEY_CNT

  void tecla(const Evento& e, bool abajo);
  void cambiar(std::uint16_t codigo, bool abajo);
  void avisarSinCodigo(std::uint16_t codigo);

  DestinoEvdev& destino_;
  RegistroSistema& registro_;
  Eventos* resto_;
  Modificadores modificadores_ = 0;  // the modifiers whose keys are down
  std::bitset<kCodigos> avisados_;   // codes already reported as undeclared
  bool avisadoTexto_ = false;
  bool avisadoError_ = false;
};

}  // namespace tramola::linux_
