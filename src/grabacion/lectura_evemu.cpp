// evemu-record text: a header of "X: …" lines describing the device (N name, I ids, P property
// bits, B event-code bits per type, A absolute axes), then one "E: sec.usec type code value" line
// per event; "#" starts a comment anywhere.
#include <charconv>
#include <cstdint>

#include "grabacion/lectura_grabacion.h"

namespace tramola::grabacion {
namespace {

std::string_view sinEspacios(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Reads the next space-separated number of `s` in `base`.
template <class T>
bool numero(std::string_view& s, T& v, int base = 10) {
  s = sinEspacios(s);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || (p != s.data() + s.size() && *p != ' ' && *p != '\t')) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

// "sec.usec": the microseconds have six digits.
bool tiempo(std::string_view& s, input_event& e) {
  s = sinEspacios(s);
  auto punto = s.find('.');
  if (punto == std::string_view::npos) return false;
  std::string_view seg = s.substr(0, punto);
  std::uint64_t sec = 0;
  std::uint32_t usec = 0;
  auto [p1, e1] = std::from_chars(seg.data(), seg.data() + seg.size(), sec);
  if (e1 != std::errc{} || p1 != seg.data() + seg.size()) return false;
  s.remove_prefix(punto + 1);
  const char* inicio = s.data();
  auto [p2, e2] = std::from_chars(s.data(), s.data() + s.size(), usec);
  if (e2 != std::errc{} || p2 - inicio != 6) return false;
  s.remove_prefix(static_cast<std::size_t>(p2 - inicio));
  e.input_event_sec = static_cast<decltype(e.input_event_sec)>(sec);
  e.input_event_usec = static_cast<decltype(e.input_event_usec)>(usec);
  return true;
}

bool bit(const std::vector<std::uint8_t>& bytes, unsigned n) {
  return n / 8 < bytes.size() && (bytes[n / 8] >> (n % 8)) & 1;
}

}  // namespace

std::optional<Grabacion> leerEvemu(std::string_view texto, std::string& error) {
  Grabacion g;
  g.formato = FormatoGrabacion::evemu;
  std::vector<std::uint8_t> teclas;
  std::vector<std::uint8_t> propiedades;
  std::size_t numeroLinea = 0;
  auto mal = [&](const std::string& que) {
    error = "línea " + std::to_string(numeroLinea) + ": " + que;
    return std::nullopt;
  };
  while (!texto.empty()) {
    ++numeroLinea;
    auto fin = texto.find('\n');
    std::string_view linea = texto.substr(0, fin);
    texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
    if (auto c = linea.find('#'); c != std::string_view::npos) linea = linea.substr(0, c);
    linea = sinEspacios(linea);
    if (linea.empty()) continue;
    if (linea.size() < 2 || linea[1] != ':') return mal("se esperaba \"X: …\"");
    const char clase = linea[0];
    std::string_view resto = linea.substr(2);
    if (clase == 'E') {
      input_event e{};
      std::uint16_t tipo, codigo;
      std::int32_t valor;
      if (!tiempo(resto, e) || !numero(resto, tipo, 16) || !numero(resto, codigo, 16) ||
          !numero(resto, valor) || !sinEspacios(resto).empty()) {
        return mal("un evento es \"E: seg.usec tipo código valor\"");
      }
      e.type = tipo;
      e.code = codigo;
      e.value = valor;
      g.eventos.push_back(e);
    } else if (clase == 'N') {
      g.touchpad.nombre = std::string(sinEspacios(resto));
    } else if (clase == 'A') {
      unsigned codigo;
      std::int32_t minimo, maximo;
      if (!numero(resto, codigo, 16) || !numero(resto, minimo) || !numero(resto, maximo)) {
        return mal("un eje es \"A: código mínimo máximo …\"");
      }
      if (codigo == ABS_MT_POSITION_X) g.touchpad.x = {minimo, maximo};
      if (codigo == ABS_MT_POSITION_Y) g.touchpad.y = {minimo, maximo};
      if (codigo == ABS_MT_SLOT) g.touchpad.ranuras = evdev::ranurasDeMaximo(maximo);
    } else if (clase == 'B' || clase == 'P') {
      unsigned tipo = 0;
      if (clase == 'B' && !numero(resto, tipo, 16)) return mal("\"B: tipo bytes…\"");
      std::vector<std::uint8_t>* destino = clase == 'P'     ? &propiedades
                                           : tipo == EV_KEY ? &teclas
                                                            : nullptr;
      for (unsigned byte; !sinEspacios(resto).empty();) {
        if (!numero(resto, byte, 16) || byte > 0xFF)
          return mal("se esperaban bytes en hexadecimal");
        if (destino) destino->push_back(static_cast<std::uint8_t>(byte));
      }
    }
    // I, L, S and other lines say nothing the assembler uses.
  }
  for (unsigned c : {BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP,
                     BTN_TOOL_QUINTTAP}) {
    if (bit(teclas, c)) {
      g.touchpad.dedosHerramienta = std::max(
          g.touchpad.dedosHerramienta, evdev::dedosDeHerramienta(static_cast<std::uint16_t>(c)));
    }
  }
  g.touchpad.semiMultitouch = bit(propiedades, INPUT_PROP_SEMI_MT);
  if (auto motivo = evdev::motivoNoUsable(g.touchpad)) {
    error = "el dispositivo grabado no sirve como touchpad: " + *motivo;
    return std::nullopt;
  }
  return g;
}

std::optional<Grabacion> leerGrabacion(std::string_view texto, std::string& error) {
  // An evemu recording starts, past its comments, with "X: " lines; anything else is YAML.
  std::string_view resto = texto;
  while (!resto.empty()) {
    auto fin = resto.find('\n');
    std::string_view linea = sinEspacios(resto.substr(0, fin));
    resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
    if (linea.empty() || linea.front() == '#') continue;
    if (linea.size() >= 2 && linea[1] == ':' && linea[0] >= 'A' && linea[0] <= 'Z') {
      return leerEvemu(texto, error);
    }
    return leerLibinput(texto, error);
  }
  error = "la grabación está vacía";
  return std::nullopt;
}

}  // namespace tramola::grabacion
