// The readers' view of a recording's text: a buffer of fixed size refilled from the source, read
// by lines and counting them. Private to the readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grabacion/lectura_grabacion.h"

namespace tramola::grabacion {

// A recording's lines are short (the longest, a libinput device's HID descriptor, stays under
// 25 KB): a longer line is refused, so that the buffer never grows.
inline constexpr std::size_t kLargoMaximoLinea = 64 * 1024;

class TextoGrabacion {
 public:
  explicit TextoGrabacion(const FuenteTexto& fuente)
      : fuente_(fuente), buffer_(kLargoMaximoLinea + 1) {}

  // The bytes read from the source and not yet taken.
  std::string_view pendiente() const { return {buffer_.data() + inicio_, fin_ - inicio_}; }
  // Takes the next line, `n` bytes with its '\n'.
  void tomarLinea(std::size_t n) {
    inicio_ += n;
    ++lineas_;
  }
  // The lines taken so far.
  std::size_t lineas() const { return lineas_; }
  bool lleno() const { return fin_ - inicio_ == buffer_.size(); }

  // Reads more after what is pending, keeping it. False at the end of the text, or when the
  // pending bytes fill the buffer.
  bool cargar() {
    if (terminado_) return false;
    if (inicio_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + inicio_, fin_ - inicio_);
      fin_ -= inicio_;
      inicio_ = 0;
    }
    if (fin_ == buffer_.size()) return false;
    const std::size_t n = fuente_(buffer_.data() + fin_, buffer_.size() - fin_);
    fin_ += n;
    terminado_ = n == 0;
    return n > 0;
  }

  // The next line, without its '\n'; valid until the next call. False at the end of the text,
  // or at a line longer than kLargoMaximoLinea, with the reason in error().
  bool linea(std::string_view& l) {
    for (std::size_t visto = 0;;) {
      const char* p = buffer_.data() + inicio_;
      if (const void* nl = std::memchr(p + visto, '\n', fin_ - inicio_ - visto)) {
        const auto n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
        l = {p, n};
        tomarLinea(n + 1);
        return true;
      }
      visto = fin_ - inicio_;
      if (visto > kLargoMaximoLinea) {
        lineaLarga();
        return false;
      }
      if (!cargar()) break;
    }
    if (inicio_ == fin_) return false;
    l = pendiente();
    tomarLinea(fin_ - inicio_);
    return true;
  }

  // Notes that the line after those taken passes kLargoMaximoLinea.
  void lineaLarga() {
    error_ = "línea " + std::to_string(lineas_ + 1) + ": la línea pasa de " +
             std::to_string(kLargoMaximoLinea / 1024) + " KiB";
  }
  // Why the reading stopped short of the end; empty when it did not.
  const std::string& error() const { return error_; }

 private:
  const FuenteTexto& fuente_;
  std::vector<char> buffer_;
  std::size_t inicio_ = 0;
  std::size_t fin_ = 0;
  std::size_t lineas_ = 0;
  bool terminado_ = false;
  std::string error_;
};

// `s` without the blanks around it (and a line's '\r').
inline std::string_view sinEspacios(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The times of a recording's events, which never run backwards and stay in a sane range: from
// 0 (libinput record counts from the start of the recording) to what 32 bits of seconds hold
// (evemu-record may write the clock's own time).
class Cronologia {
 public:
  static constexpr std::int64_t kSegundosMaximos = 0xFFFFFFFF;

  // Why the event at `sec`.`usec` cannot come next; none when it can.
  std::optional<std::string> siguiente(std::int64_t sec, std::int64_t usec) {
    if (sec < 0) return "el tiempo es negativo";
    if (sec > kSegundosMaximos) {
      return "el tiempo " + std::to_string(sec) + " s pasa de " + std::to_string(kSegundosMaximos) +
             " s";
    }
    if (usec < 0 || usec > 999999) {
      return "los microsegundos (" + std::to_string(usec) + ") van de 0 a 999999";
    }
    const std::int64_t t = sec * 1000000 + usec;
    if (t < anterior_) {
      return "el tiempo " + texto(t) + " es anterior al del evento previo, " + texto(anterior_);
    }
    anterior_ = t;
    return std::nullopt;
  }

 private:
  static std::string texto(std::int64_t t) {
    std::string usec = std::to_string(t % 1000000);
    return std::to_string(t / 1000000) + "." + std::string(6 - usec.size(), '0') + usec;
  }
  std::int64_t anterior_ = 0;
};

// At most the first few characters of `s`, quoted: a value echoed in a message.
inline std::string citar(std::string_view s) {
  constexpr std::size_t kMaximo = 32;
  std::string r = "\"";
  if (s.size() <= kMaximo) return r.append(s).append("\"");
  // Cut before a UTF-8 continuation byte, not inside a character.
  std::size_t n = kMaximo;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return r.append(s.substr(0, n)).append("…\"");
}

// The readers, on `texto` past the lines already taken, each a mere line break.
bool leerEvemu(TextoGrabacion& texto, DestinoGrabacion& destino, std::string& error);
bool leerLibinput(TextoGrabacion& texto, DestinoGrabacion& destino, std::string& error);

}  // namespace tramola::grabacion
