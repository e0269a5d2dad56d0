/*
 * Translates between the engine's events and the Mac-shaped ones, and writes the latter as JSON.
 * Ordinary keys change only their codes and modifier flags, but media keys travel as
 * system-defined events with key, state and repeat packed into `data1`. The two conversions must
 * therefore agree on that packing, and mascaraMac() widens subscriptions to match it.
 */
#include "backends/sim/evento_mac.h"

#include "teclado_mac/teclado_mac.h"

namespace tramola::sim {
namespace {

namespace te = tipo_evento;

bool esTecla(std::uint32_t tipo) {
  return tipo == te::kTeclaAbajo || tipo == te::kTeclaArriba || tipo == te::kModificadores;
}

std::string utf8(const std::u16string& texto) {
  std::string r;
  for (char16_t c : texto) {
    // Enough for the keyboard's text: the basic plane, no surrogate pairs.
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00F1 gives 0xC3 0xB1. The three-byte branch below carries
      // 4, 6 and 6: U+20AC gives 0xE2 0x82 0xAC.
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

}  // namespace

Evento eventoDeMac(const EventoMac& m) {
  Evento e;
  e.tipo = m.tipo;
  e.datosUsuario = m.datosUsuario;
  e.modificadores = mac::modificadoresDeBanderas(m.banderas);
  if (m.tipo == mac::kTipoDefinidoPorSistema) {
    // Only the media keys are keys; the system's other events of the kind are nobody's here.
    if (m.subtipo == mac::kSubtipoTeclasAuxiliares) {
      const bool abajo = mac::estadoTeclaAuxiliar(m.data1) == mac::kEstadoPresionada;
      e.tipo = abajo ? te::kTeclaAbajo : te::kTeclaArriba;
      e.tecla = mac::teclaDeMultimedia(mac::tipoTeclaAuxiliar(m.data1));
      e.autorepeticion = mac::repeticionTeclaAuxiliar(m.data1);
    }
    // Other subtypes leave with the system-defined type unchanged and no key set. Location, button
    // and momentum are not copied for either sort.
    return e;
  }
  if (esTecla(m.tipo)) {
    e.tecla = mac::teclaDeMac(m.codigoTecla);
    e.autorepeticion = m.autorepeticion;
    e.texto = m.texto;
  }
  e.ubicacion = m.ubicacion;
  e.boton = m.boton;
  e.faseMomentum = m.faseMomentum;
  return e;
}

EventoMac eventoMac(const Evento& e) {
  EventoMac m;
  m.tipo = e.tipo;
  m.datosUsuario = e.datosUsuario;
  m.banderas = mac::banderasDeModificadores(e.modificadores);
  const bool abajoOArriba = e.tipo == te::kTeclaAbajo || e.tipo == te::kTeclaArriba;
  // Modifier changes never take this branch, even if their key has a media equivalent; a key with
  // none falls through to the ordinary path.
  if (auto tipo = abajoOArriba ? mac::multimediaDeTecla(e.tecla) : std::nullopt) {
    const bool abajo = e.tipo == te::kTeclaAbajo;
    m.tipo = mac::kTipoDefinidoPorSistema;
    m.subtipo = mac::kSubtipoTeclasAuxiliares;
    m.data1 = mac::data1TeclaAuxiliar(*tipo, abajo, e.autorepeticion);
    m.data2 = -1;
    // The state goes into the flags as well as `data1`, added to the modifier bits already there.
    m.banderas |= abajo ? mac::kEstadoPresionada : mac::kEstadoSoltada;
    return m;
  }
  if (esTecla(e.tipo)) {
    m.codigoTecla = mac::macDeTecla(e.tecla);
    m.autorepeticion = e.autorepeticion;
    m.texto = e.texto;
  }
  m.ubicacion = e.ubicacion;
  m.boton = e.boton;
  m.faseMomentum = e.faseMomentum;
  return m;
}

std::uint64_t mascaraMac(std::uint64_t mascara) {
  // A media key press arrives as a system-defined event, so whoever asks for key-down must receive
  // that type too. Asking for key-up alone does not add it.
  if (mascara & bitDeTipo(te::kTeclaAbajo)) mascara |= bitDeTipo(mac::kTipoDefinidoPorSistema);
  return mascara;
}

nlohmann::json eventoMacAJson(const EventoMac& e, std::int64_t marcaPropia) {
  // A mark of 0 means there is no own mark, so nothing is reported as marked even when the event's
  // `datosUsuario` is also 0.
  nlohmann::json j = {{"tipo", e.tipo},
                      {"marcada", marcaPropia != 0 && e.datosUsuario == marcaPropia}};
  switch (e.tipo) {
    case te::kTeclaAbajo:
    case te::kTeclaArriba:
    case te::kModificadores:
      j["codigo"] = e.codigoTecla;
      j["banderas"] = e.banderas;
      if (!e.texto.empty()) j["texto"] = utf8(e.texto);
      if (e.tipo == te::kTeclaArriba) j["arriba"] = true;
      break;
    case te::kIzquierdoAbajo:
    case te::kIzquierdoArriba:
    case te::kDerechoAbajo:
    case te::kOtroAbajo:
    case te::kOtroArriba:
      j["boton"] = e.boton;
      j["x"] = e.ubicacion.x;
      j["y"] = e.ubicacion.y;
      break;
    case mac::kTipoDefinidoPorSistema:
      j["subtipo"] = e.subtipo;
      j["data1"] = e.data1;
      j["data2"] = e.data2;
      j["banderas"] = e.banderas;
      break;
    case te::kRueda:
      j["momentum"] = e.faseMomentum;
      break;
    default:
      // Any other type is written with just `tipo` and `marcada`.
      break;
  }
  return j;
}

}  // namespace tramola::sim
