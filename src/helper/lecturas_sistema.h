#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What the helper daemon needs of the system, each behind a small interface so that another
// system's sources (another power service, another log) are a new implementation of it.
namespace tramola {

// The power source and the battery charge.
struct Energia {
  bool enchufada = true;
  std::int64_t bateria = 100;  // percent
  bool operator==(const Energia&) const = default;
};

// The machine's readings. Each answers its fallback instead of failing.
class LecturasSistema {
 public:
  virtual ~LecturasSistema() = default;
  virtual bool leerTapaCerrada() = 0;       // fallback false
  virtual Energia leerEnergia() = 0;        // fallback (true, 100)
  virtual double leerSegundosSinUso() = 0;  // fallback 0
  // The system's own idle-sleep minutes for that power source, read afresh; none when they could
  // not be read (the caller falls back and keeps the answer for a while).
  virtual std::optional<std::int64_t> minutosSistema(bool enchufada) = 0;
  virtual bool leerOtraAppPideDespierta() = 0;  // fallback false
};

// The power commands. Each runs to its end before it returns. A failure changes nothing the helper
// decides, but it is told to the application: the machine is then not kept awake.
class MandosEnergia {
 public:
  virtual ~MandosEnergia() = default;
  // Whether the system may sleep at all (lid closed included).
  virtual void desactivarReposo(bool desactivado) = 0;
  virtual void dormirAhora() = 0;
  // Whether the system's sleep is as the last desactivarReposo asked: false when that command
  // could not act (no power service, or it refused) and nothing has made up for it since.
  virtual bool controlaReposo() const = 0;
};

// The helper's own log: one line per call, "<marca> <texto>". Failures are swallowed: logging
// never stops the helper.
class DiarioZevadizi {
 public:
  virtual ~DiarioZevadizi() = default;
  virtual void agregar(std::string_view marca, std::string_view texto) = 0;
};

}  // namespace tramola
