// `libinput record` YAML: a "devices" list whose entries describe the device under "evdev"
// ("name", "codes" by type, "absinfo" by axis as [min, max, fuzz, flat, resolution],
// "properties") and hold its "events", each an "evdev" list of [sec, usec, type, code, value].
// Read as a stream of parser events fed in pieces, each recorded event handed on as it is read,
// so a long recording never is in memory whole.
#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "grabacion/texto_grabacion.h"

namespace tramola::grabacion {
namespace {

// The text between two parser events (a value, or the blank and comment lines before one) is
// kept whole by the parser: past this it is refused, so that memory stays bounded.
constexpr std::size_t kMaximoPorEvento = std::size_t{1} << 20;
// Nesting deeper than this is refused where a node is skipped; elsewhere the reader follows the
// recording's own shape, which is shallow.
constexpr int kHonduraMaxima = 64;

// What the YAML reader allows of a line of the text, without its '\n': UTF-8, printable
// characters and tabs, a '\r' only at the end. The parser would refuse the rest, but only once
// it decoded that far, which depends on how far ahead it read; and it counts a lone '\r' and
// the Unicode line separators as line breaks, which would put the lines it reports off from
// the file's.
std::optional<std::string> caracterNoAdmitido(std::string_view l) {
  auto noAdmitido = [](char32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
    return "carácter no admitido (" + std::string(b) + ")";
  };
  for (std::size_t i = 0; i < l.size();) {
    const auto b = static_cast<unsigned char>(l[i]);
    if (b < 0x80) {
      const bool bien = b == '\t' || (b >= 0x20 && b < 0x7F) || (b == '\r' && i + 1 == l.size());
      if (!bien) return noAdmitido(b);
      ++i;
      continue;
    }
    const std::size_t largo = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (largo == 0 || b > 0xF4 || i + largo > l.size()) return "UTF-8 mal formado";
    char32_t c = b & (0x7F >> largo);
    for (std::size_t k = 1; k < largo; ++k) {
      const auto s = static_cast<unsigned char>(l[i + k]);
      if ((s & 0xC0) != 0x80) return "UTF-8 mal formado";
      c = (c << 6) | (s & 0x3F);
    }
    constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimo[largo] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return "UTF-8 mal formado";
    }
    // C1 controls (U+0085 breaks lines), the line and paragraph separators, U+FFFE and U+FFFF.
    if (c < 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF) {
      return noAdmitido(c);
    }
    i += largo;
  }
  return std::nullopt;
}

// The parser's complaints, in the words of the rest of the program.
std::string_view problemaYaml(const char* problema) {
  static constexpr std::pair<std::string_view, std::string_view> kProblemas[] = {
      {"block sequence entries are not allowed in this context",
       "aquí no puede empezar un elemento de lista"},
      {"could not find expected ':'", "falta ':'"},
      {"could not find expected directive name", "falta el nombre de la directiva"},
      {"did not find URI escaped octet", "falta un byte escapado en la URI"},
      {"did not find expected '!'", "falta '!'"},
      {"did not find expected ',' or ']'", "falta ',' o ']'"},
      {"did not find expected ',' or '}'", "falta ',' o '}'"},
      {"did not find expected '-' indicator", "falta el '-' de un elemento de lista"},
      {"did not find expected <document start>", "falta el comienzo del documento"},
      {"did not find expected alphabetic or numeric character",
       "se esperaba una letra o un dígito"},
      {"did not find expected comment or line break",
       "se esperaba un comentario o el fin de la línea"},
      {"did not find expected digit or '.' character", "se esperaba un dígito o '.'"},
      {"did not find expected hexdecimal number", "se esperaba un número hexadecimal"},
      {"did not find expected key", "falta una clave"},
      {"did not find expected node content", "falta un valor"},
      {"did not find expected tag URI", "falta la URI de la etiqueta"},
      {"did not find expected version number", "falta el número de versión"},
      {"did not find expected whitespace", "falta un espacio"},
      {"did not find expected whitespace or line break", "falta un espacio o el fin de la línea"},
      {"did not find the expected '>'", "falta '>'"},
      {"found a tab character that violates indentation", "un tabulador rompe la sangría"},
      {"found a tab character where an indentation space is expected",
       "un tabulador donde va un espacio de sangría"},
      {"found an indentation indicator equal to 0", "una sangría indicada de 0"},
      {"found character that cannot start any token", "un carácter que no puede empezar nada"},
      {"found duplicate %TAG directive", "una directiva %TAG repetida"},
      {"found duplicate %YAML directive", "una directiva %YAML repetida"},
      {"found extremely long version number", "un número de versión demasiado largo"},
      {"found incompatible YAML document", "un documento de una versión de YAML que no se lee"},
      {"found invalid Unicode character escape code", "un escape de carácter Unicode inválido"},
      {"found undefined tag handle", "un prefijo de etiqueta sin definir"},
      {"found unexpected ':'", "un ':' fuera de lugar"},
      {"found unexpected document indicator", "un indicador de documento fuera de lugar"},
      {"found unexpected end of stream", "el texto termina antes de tiempo"},
      {"found unexpected non-alphabetical character", "un carácter que no es una letra"},
      {"found unknown escape character", "un escape desconocido"},
      {"mapping keys are not allowed in this context", "aquí no puede ir una clave"},
      {"mapping values are not allowed in this context", "aquí no puede ir un valor de mapa"},
  };
  if (problema) {
    for (const auto& [en, es] : kProblemas) {
      if (en == problema) return es;
    }
  }
  return "YAML mal formado";
}

class LectorYaml {
 public:
  // The text is read as if it began with as many line breaks as lines were taken already, so
  // that lines count from the file's first.
  explicit LectorYaml(TextoGrabacion& texto) : texto_(texto), saltos_(texto.lineas()) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input(&parser_, &LectorYaml::leer, this);
  }
  ~LectorYaml() {
    if (hay_) yaml_event_delete(&evento_);
    yaml_parser_delete(&parser_);
  }
  LectorYaml(const LectorYaml&) = delete;
  LectorYaml& operator=(const LectorYaml&) = delete;

  // Moves to the next parser event; false on a syntax error (error() says where).
  bool avanzar() {
    if (hay_) yaml_event_delete(&evento_);
    leidosEnEvento_ = 0;
    hay_ = yaml_parser_parse(&parser_, &evento_) != 0;
    if (!hay_ && error_.empty()) {
      error_ = "línea " + std::to_string(parser_.problem_mark.line + 1) + ": " +
               std::string(problemaYaml(parser_.problem));
    }
    return hay_;
  }
  yaml_event_type_t tipo() const { return evento_.type; }
  std::string_view escalar() const {
    return {reinterpret_cast<const char*>(evento_.data.scalar.value), evento_.data.scalar.length};
  }
  std::size_t linea() const { return evento_.start_mark.line + 1; }
  const std::string& error() const { return error_; }
  void fallar(const std::string& que) {
    if (error_.empty()) error_ = "línea " + std::to_string(linea()) + ": " + que;
  }

  // Skips the node that starts at the current event; leaves the reader on its last event.
  bool saltar() {
    int hondura = 0;
    do {
      if (tipo() == YAML_SEQUENCE_START_EVENT || tipo() == YAML_MAPPING_START_EVENT) ++hondura;
      if (tipo() == YAML_SEQUENCE_END_EVENT || tipo() == YAML_MAPPING_END_EVENT) --hondura;
      if (hondura > kHonduraMaxima) {
        fallar("más de " + std::to_string(kHonduraMaxima) + " niveles anidados");
        return false;
      }
      if (hondura > 0 && !avanzar()) return false;
    } while (hondura > 0);
    return true;
  }

  // Calls `valor(clave)` for each key of the mapping that starts at the current event, with the
  // reader on the value's first event; `valor` leaves it on the value's last one.
  bool mapa(const std::function<bool(std::string_view)>& valor) {
    if (tipo() != YAML_MAPPING_START_EVENT) {
      fallar("se esperaba un mapa");
      return false;
    }
    for (;;) {
      if (!avanzar()) return false;
      if (tipo() == YAML_MAPPING_END_EVENT) return true;
      if (tipo() != YAML_SCALAR_EVENT) {
        fallar("las claves son textos");
        return false;
      }
      std::string clave(escalar());
      if (!avanzar() || !valor(clave)) return false;
    }
  }

  // Calls `elemento()` for each element of the sequence that starts at the current event.
  bool lista(const std::function<bool()>& elemento) {
    if (tipo() != YAML_SEQUENCE_START_EVENT) {
      fallar("se esperaba una lista");
      return false;
    }
    for (;;) {
      if (!avanzar()) return false;
      if (tipo() == YAML_SEQUENCE_END_EVENT) return true;
      if (!elemento()) return false;
    }
  }

  template <class T>
  bool entero(T& v) {
    if (tipo() != YAML_SCALAR_EVENT) {
      fallar("se esperaba un número");
      return false;
    }
    auto s = escalar();
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) {
      fallar(citar(s) + " no es un número entero");
      return false;
    }
    return true;
  }

  // A sequence of integers, at most `maximo` of them.
  bool enteros(std::vector<std::int64_t>& v, std::size_t maximo) {
    v.clear();
    return lista([&] {
      std::int64_t n;
      if (!entero(n)) return false;
      if (v.size() == maximo) {
        fallar("demasiados números");
        return false;
      }
      v.push_back(n);
      return true;
    });
  }

 private:
  // Hands the parser the text a line at a time, each checked first, so that what it reads ahead
  // depends on the text alone, never on the pieces the source hands out.
  static int leer(void* datos, unsigned char* destino, std::size_t n, std::size_t* leidos) {
    auto& y = *static_cast<LectorYaml*>(datos);
    *leidos = 0;
    if (y.saltos_ > 0) {
      *leidos = std::min(n, y.saltos_);
      std::memset(destino, '\n', *leidos);
      y.saltos_ -= *leidos;
      return 1;
    }
    if (y.resto_.empty() && !y.salto_) {
      std::string_view l;
      if (!y.texto_.linea(l)) {
        // The end of the text, or a line too long.
        y.error_ = y.texto_.error();
        return y.error_.empty() ? 1 : 0;
      }
      if (auto motivo = caracterNoAdmitido(l)) {
        y.error_ = "línea " + std::to_string(y.texto_.lineas()) + ": " + *motivo;
        return 0;
      }
      y.resto_ = l;
      y.salto_ = true;
    }
    if (y.leidosEnEvento_ > kMaximoPorEvento) {
      y.error_ = "línea " + std::to_string(y.texto_.lineas()) + ": un dato pasa de " +
                 std::to_string(kMaximoPorEvento >> 20) + " MiB";
      return 0;
    }
    *leidos = std::min(n, y.resto_.size());
    std::memcpy(destino, y.resto_.data(), *leidos);
    y.resto_.remove_prefix(*leidos);
    if (*leidos < n && y.resto_.empty()) {
      destino[(*leidos)++] = '\n';
      y.salto_ = false;
    }
    y.leidosEnEvento_ += *leidos;
    return 1;
  }

  TextoGrabacion& texto_;
  std::size_t saltos_;
  std::string_view resto_;  // of the line being handed over
  bool salto_ = false;      // its '\n' is still to be handed over
  std::size_t leidosEnEvento_ = 0;
  yaml_parser_t parser_;
  yaml_event_t evento_{};
  bool hay_ = false;
  std::string error_;
};

constexpr std::size_t kMaxCodigos = KEY_CNT;

struct Dispositivo {
  evdev::DescripcionTouchpad d;
  bool usable() const { return !evdev::motivoNoUsable(d); }
};

bool leerEvdev(LectorYaml& y, Dispositivo& dev) {
  std::vector<std::int64_t> nums;
  return y.mapa([&](std::string_view clave) {
    if (clave == "name") {
      if (y.tipo() != YAML_SCALAR_EVENT) return y.saltar();
      dev.d.nombre = std::string(y.escalar());
      return true;
    }
    if (clave == "absinfo") {
      return y.mapa([&](std::string_view eje) {
        unsigned codigo = 0;
        auto [p, ec] = std::from_chars(eje.data(), eje.data() + eje.size(), codigo);
        if (ec != std::errc{} || p != eje.data() + eje.size()) {
          y.fallar(citar(eje) + " no es un código de eje");
          return false;
        }
        if (!y.enteros(nums, 5)) return false;
        if (nums.size() < 2) {
          y.fallar("un eje lleva [mínimo, máximo, …]");
          return false;
        }
        const auto minimo = static_cast<std::int32_t>(nums[0]);
        const auto maximo = static_cast<std::int32_t>(nums[1]);
        if (codigo == ABS_MT_POSITION_X) dev.d.x = {minimo, maximo};
        if (codigo == ABS_MT_POSITION_Y) dev.d.y = {minimo, maximo};
        if (codigo == ABS_MT_SLOT) dev.d.ranuras = evdev::ranurasDeMaximo(nums[1]);
        if (codigo == ABS_X) dev.d.xUnico = {minimo, maximo};
        if (codigo == ABS_Y) dev.d.yUnico = {minimo, maximo};
        return true;
      });
    }
    if (clave == "codes") {
      return y.mapa([&](std::string_view tipo) {
        if (!y.enteros(nums, kMaxCodigos)) return false;
        if (tipo != "1") return true;  // only the keys tell anything here
        for (auto c : nums) {
          if (c >= 0 && c < 0x10000) {
            dev.d.dedosHerramienta = std::max(
                dev.d.dedosHerramienta, evdev::dedosDeHerramienta(static_cast<std::uint16_t>(c)));
          }
        }
        return true;
      });
    }
    if (clave == "properties") {
      if (!y.enteros(nums, INPUT_PROP_CNT)) return false;
      for (auto p : nums) dev.d.semiMultitouch |= p == INPUT_PROP_SEMI_MT;
      return true;
    }
    return y.saltar();
  });
}

bool leerEventos(LectorYaml& y, DestinoGrabacion& destino) {
  std::vector<std::int64_t> nums;
  Cronologia cronologia;
  return y.lista([&] {
    return y.mapa([&](std::string_view clave) {
      if (clave != "evdev") return y.saltar();  // libinput's own events, not replayed
      return y.lista([&] {
        if (!y.enteros(nums, 5)) return false;
        if (nums.size() != 5) {
          y.fallar("un evento es [seg, usec, tipo, código, valor]");
          return false;
        }
        if (auto motivo = cronologia.siguiente(nums[0], nums[1])) {
          y.fallar(*motivo);
          return false;
        }
        if (nums[2] < 0 || nums[2] > 0xFFFF || nums[3] < 0 || nums[3] > 0xFFFF ||
            nums[4] < INT32_MIN || nums[4] > INT32_MAX) {
          y.fallar("el tipo, el código o el valor de un evento está fuera de rango");
          return false;
        }
        input_event e{};
        e.input_event_sec = static_cast<decltype(e.input_event_sec)>(nums[0]);
        e.input_event_usec = static_cast<decltype(e.input_event_usec)>(nums[1]);
        e.type = static_cast<std::uint16_t>(nums[2]);
        e.code = static_cast<std::uint16_t>(nums[3]);
        e.value = static_cast<std::int32_t>(nums[4]);
        destino.evento(e);
        return true;
      });
    });
  });
}

}  // namespace

bool leerLibinput(TextoGrabacion& texto, DestinoGrabacion& destino, std::string& error) {
  LectorYaml y(texto);
  bool elegido = false;
  bool hayDispositivos = false;
  std::string primerMotivo;
  auto raiz = [&] {
    return y.mapa([&](std::string_view clave) {
      if (clave != "devices") return y.saltar();
      hayDispositivos = true;
      return y.lista([&] {
        Dispositivo dev;
        return y.mapa([&](std::string_view c) {
          if (c == "evdev") return leerEvdev(y, dev);
          // The events come after the description: the first usable device's are kept.
          if (c == "events" && !elegido && dev.usable()) {
            elegido = true;
            destino.dispositivo(FormatoGrabacion::libinput, dev.d);
            return leerEventos(y, destino);
          }
          if (c == "events" && primerMotivo.empty() && !dev.usable()) {
            primerMotivo = *evdev::motivoNoUsable(dev.d);
          }
          return y.saltar();
        });
      });
    });
  };
  bool bien = y.avanzar() && y.tipo() == YAML_STREAM_START_EVENT && y.avanzar() &&
              y.tipo() == YAML_DOCUMENT_START_EVENT && y.avanzar() && raiz();
  if (!bien) {
    error = y.error().empty() ? "no es una grabación de libinput record" : y.error();
    return false;
  }
  if (!hayDispositivos) {
    error = "no es una grabación de libinput record: falta \"devices\"";
    return false;
  }
  if (!elegido) {
    error = "ningún dispositivo grabado sirve como touchpad" +
            (primerMotivo.empty() ? std::string() : ": " + primerMotivo);
    return false;
  }
  return true;
}

}  // namespace tramola::grabacion
