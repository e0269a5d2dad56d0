// evemu-record text: a header of "X: …" lines describing the device (N name, I ids, P property
// bits, B event-code bits per type, A absolute axes), then one "E: sec.usec type code value" line
// per event; "#" starts a comment anywhere.
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "grabacion/texto_grabacion.h"

namespace tramola::grabacion {
namespace {

// Reads the next space-separated number of `s` in `base`.
template <class T>
bool numero(std::string_view& s, T& v, int base = 10) {
  s = sinEspacios(s);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || (p != s.data() + s.size() && *p != ' ' && *p != '\t')) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

// "sec.usec": the microseconds have six digits. The seconds may be out of range, for the caller
// to tell.
bool tiempo(std::string_view& s, input_event& e, std::int64_t& sec) {
  s = sinEspacios(s);
  auto punto = s.find('.');
  if (punto == std::string_view::npos) return false;
  std::string_view seg = s.substr(0, punto);
  std::uint32_t usec = 0;
  auto [p1, e1] = std::from_chars(seg.data(), seg.data() + seg.size(), sec);
  if (e1 != std::errc{} || p1 != seg.data() + seg.size()) return false;
  if (sec == 0 && seg.front() == '-') sec = -1;  // "-0.5" is before 0 too
  s.remove_prefix(punto + 1);
  const char* inicio = s.data();
  auto [p2, e2] = std::from_chars(s.data(), s.data() + s.size(), usec);
  if (e2 != std::errc{} || p2 - inicio != 6) return false;
  s.remove_prefix(static_cast<std::size_t>(p2 - inicio));
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(sec);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(usec);
  return true;
}

// An event line as evemu-record writes it, "E: sec.usec type code value" with single spaces: read
// field after field with no trimming. Any other spelling is left to the general reading, which
// accepts all this does, with the same values.
bool eventoHabitual(std::string_view linea, input_event& e, std::int64_t& sec) {
  const char* p = linea.data();
  const char* const fin = p + linea.size();
  if (linea.size() < 3 || p[0] != 'E' || p[1] != ':' || p[2] != ' ') return false;
  p += 3;
  std::uint32_t usec = 0;
  std::uint16_t tipo = 0, codigo = 0;
  std::int32_t valor = 0;
  auto r = std::from_chars(p, fin, sec);
  if (r.ec != std::errc{} || r.ptr == fin || *r.ptr != '.') return false;
  if (sec == 0 && *p == '-') sec = -1;  // "-0.5" is before 0 too
  p = r.ptr + 1;
  r = std::from_chars(p, fin, usec);
  if (r.ec != std::errc{} || r.ptr - p != 6 || r.ptr == fin || *r.ptr != ' ') return false;
  r = std::from_chars(r.ptr + 1, fin, tipo, 16);
  if (r.ec != std::errc{} || r.ptr == fin || *r.ptr != ' ') return false;
  r = std::from_chars(r.ptr + 1, fin, codigo, 16);
  if (r.ec != std::errc{} || r.ptr == fin || *r.ptr != ' ') return false;
  r = std::from_chars(r.ptr + 1, fin, valor);
  if (r.ec != std::errc{} || r.ptr != fin) return false;
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(sec);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(usec);
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return true;
}

bool bit(const std::vector<std::uint8_t>& bytes, unsigned n) {
  return n / 8 < bytes.size() && (bytes[n / 8] >> (n % 8)) & 1;
}

}  // namespace

bool leerEvemu(TextoGrabacion& texto, DestinoGrabacion& destino, std::string& error) {
  evdev::DescripcionTouchpad touchpad;
  std::vector<std::uint8_t> teclas;
  std::vector<std::uint8_t> propiedades;
  // The header ends at the first event. Device lines after it are still checked, but change
  // nothing: the replay has started.
  bool enCabecera = true;
  std::optional<std::string> motivoNoUsable;  // of the header, once it ended
  auto terminarCabecera = [&] {
    enCabecera = false;
    for (unsigned c : {BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP,
                       BTN_TOOL_QUINTTAP}) {
      if (bit(teclas, c)) {
        touchpad.dedosHerramienta = std::max(
            touchpad.dedosHerramienta, evdev::dedosDeHerramienta(static_cast<std::uint16_t>(c)));
      }
    }
    touchpad.semiMultitouch = bit(propiedades, INPUT_PROP_SEMI_MT);
    motivoNoUsable = evdev::motivoNoUsable(touchpad);
    // An unusable device is still read to the end, so that a malformed line is what is told.
    if (!motivoNoUsable) destino.dispositivo(FormatoGrabacion::evemu, touchpad);
  };
  auto mal = [&](const std::string& que) {
    error = "línea " + std::to_string(texto.lineas()) + ": " + que;
    return false;
  };
  Cronologia cronologia;
  std::string_view linea;
  while (texto.linea(linea)) {
    if (auto c = linea.find('#'); c != std::string_view::npos) linea = linea.substr(0, c);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    std::int64_t sec = 0;
    if (input_event e{}; !enCabecera && eventoHabitual(linea, e, sec)) {
      if (auto motivo = cronologia.siguiente(sec, e.input_event_usec)) return mal(*motivo);
      if (!motivoNoUsable) destino.evento(e);
      continue;
    }
    linea = sinEspacios(linea);
    if (linea.empty()) continue;
    if (linea.size() < 2 || linea[1] != ':') return mal("se esperaba \"X: …\"");
    const char clase = linea[0];
    std::string_view resto = linea.substr(2);
    if (clase == 'E') {
      input_event e{};
      std::uint16_t tipo, codigo;
      std::int32_t valor;
      std::int64_t sec = 0;
      if (!tiempo(resto, e, sec) || !numero(resto, tipo, 16) || !numero(resto, codigo, 16) ||
          !numero(resto, valor) || !sinEspacios(resto).empty()) {
        return mal("un evento es \"E: seg.usec tipo código valor\"");
      }
      if (auto motivo = cronologia.siguiente(sec, e.input_event_usec)) return mal(*motivo);
      e.type = tipo;
      e.code = codigo;
      e.value = valor;
      if (enCabecera) terminarCabecera();
      if (!motivoNoUsable) destino.evento(e);
    } else if (clase == 'N') {
      if (enCabecera) touchpad.nombre = std::string(sinEspacios(resto));
    } else if (clase == 'A') {
      unsigned codigo;
      std::int32_t minimo, maximo;
      if (!numero(resto, codigo, 16) || !numero(resto, minimo) || !numero(resto, maximo)) {
        return mal("un eje es \"A: código mínimo máximo …\"");
      }
      if (!enCabecera) continue;
      if (codigo == ABS_MT_POSITION_X) touchpad.x = {minimo, maximo};
      if (codigo == ABS_MT_POSITION_Y) touchpad.y = {minimo, maximo};
      if (codigo == ABS_MT_SLOT) touchpad.ranuras = evdev::ranurasDeMaximo(maximo);
      if (codigo == ABS_X) touchpad.xUnico = {minimo, maximo};
      if (codigo == ABS_Y) touchpad.yUnico = {minimo, maximo};
    } else if (clase == 'B' || clase == 'P') {
      unsigned tipo = 0;
      if (clase == 'B' && !numero(resto, tipo, 16)) return mal("\"B: tipo bytes…\"");
      std::vector<std::uint8_t>* bits = !enCabecera      ? nullptr
                                        : clase == 'P'   ? &propiedades
                                        : tipo == EV_KEY ? &teclas
                                                         : nullptr;
      for (unsigned byte; !sinEspacios(resto).empty();) {
        if (!numero(resto, byte, 16) || byte > 0xFF)
          return mal("se esperaban bytes en hexadecimal");
        if (bits) bits->push_back(static_cast<std::uint8_t>(byte));
      }
    }
    // I, L, S and other lines say nothing the assembler uses.
  }
  if (!texto.error().empty()) {
    error = texto.error();
    return false;
  }
  // A recording without events is the header alone.
  if (enCabecera) terminarCabecera();
  if (motivoNoUsable) {
    error = "el dispositivo grabado no sirve como touchpad: " + *motivoNoUsable;
    return false;
  }
  return true;
}

}  // namespace tramola::grabacion
