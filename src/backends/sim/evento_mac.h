#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/eventos.h"

namespace tramola::sim {

// An input event as scenario files give it and transcripts print it: the Mac's event, with its
// virtual key code, its event flags, and the media keys as system-defined events (type 14,
// subtype 8, the key type and state in data1). The simulated desktop takes it in and gives it out
// in this form; what passes its taps is the program's own Evento.
struct EventoMac {
  std::uint32_t tipo = 0;
  std::uint64_t banderas = 0;
  Punto ubicacion;
  std::int64_t datosUsuario = 0;
  std::int64_t codigoTecla = 0;
  bool autorepeticion = false;
  std::u16string texto;
  std::int64_t boton = 0;
  std::int16_t subtipo = 0;
  std::int64_t data1 = 0;
  std::int64_t data2 = 0;
  std::int64_t faseMomentum = 0;
  bool operator==(const EventoMac&) const = default;
};

// One in the other's terms, and back. A media key event of the Mac is a key down or up of the
// media key; any key the Mac names comes back as it was (teclado_mac.h).
Evento eventoDeMac(const EventoMac& e);
EventoMac eventoMac(const Evento& e);

// What a tap's mask says in the Mac's terms: a tap that gets key downs gets the media keys too,
// which are system-defined events there.
std::uint64_t mascaraMac(std::uint64_t mascara);

// The transcript's event object.
nlohmann::json eventoMacAJson(const EventoMac& e, std::int64_t marcaPropia);

}  // namespace tramola::sim
