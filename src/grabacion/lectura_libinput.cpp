// `libinput record` YAML: a "devices" list whose entries describe the device under "evdev"
// ("name", "codes" by type, "absinfo" by axis as [min, max, fuzz, flat, resolution],
// "properties") and hold its "events", each an "evdev" list of [sec, usec, type, code, value].
// Read as a stream of parser events fed in pieces, each recorded event handed on as it is read,
// so a long recording never is in memory whole.
#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>

#include "grabacion/texto_grabacion.h"

namespace tramola::grabacion {
namespace {

class LectorYaml {
 public:
  // The text is read as if it began with `saltos` more line breaks, so lines count from the
  // file's first.
  LectorYaml(TextoGrabacion& texto, std::size_t saltos) : texto_(texto), saltos_(saltos) {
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
    hay_ = yaml_parser_parse(&parser_, &evento_) != 0;
    if (!hay_) {
      error_ = "línea " + std::to_string(parser_.problem_mark.line + 1) + ": " +
               (parser_.problem ? parser_.problem : "YAML mal formado");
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
      fallar(std::string("\"").append(s).append("\" no es un número entero"));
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
  static int leer(void* datos, unsigned char* destino, std::size_t n, std::size_t* leidos) {
    auto& y = *static_cast<LectorYaml*>(datos);
    if (y.saltos_ > 0) {
      *leidos = std::min(n, y.saltos_);
      std::memset(destino, '\n', *leidos);
      y.saltos_ -= *leidos;
      return 1;
    }
    auto& texto = y.texto_;
    if (texto.pendiente().empty()) texto.cargar();
    auto pendiente = texto.pendiente();
    *leidos = std::min(n, pendiente.size());
    std::memcpy(destino, pendiente.data(), *leidos);
    texto.tomar(*leidos);
    return 1;
  }

  TextoGrabacion& texto_;
  std::size_t saltos_;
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
          y.fallar(std::string("\"").append(eje).append("\" no es un código de eje"));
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
  return y.lista([&] {
    return y.mapa([&](std::string_view clave) {
      if (clave != "evdev") return y.saltar();  // libinput's own events, not replayed
      return y.lista([&] {
        if (!y.enteros(nums, 5)) return false;
        if (nums.size() != 5) {
          y.fallar("un evento es [seg, usec, tipo, código, valor]");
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

bool leerLibinput(TextoGrabacion& texto, std::size_t saltos, DestinoGrabacion& destino,
                  std::string& error) {
  LectorYaml y(texto, saltos);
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
