// The readers' view of a recording's text: a buffer refilled from the source, read by lines or
// handed on in blocks. Private to the readers.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "grabacion/lectura_grabacion.h"

namespace tramola::grabacion {

class TextoGrabacion {
 public:
  explicit TextoGrabacion(const FuenteTexto& fuente) : fuente_(fuente), buffer_(1 << 16) {}

  // The bytes read from the source and not yet taken.
  std::string_view pendiente() const { return {buffer_.data() + inicio_, fin_ - inicio_}; }
  void tomar(std::size_t n) { inicio_ += n; }

  // Reads more after what is pending, keeping it (the buffer grows when the pending bytes fill
  // it, as with one long line). False at the end of the text.
  bool cargar() {
    if (terminado_) return false;
    if (inicio_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + inicio_, fin_ - inicio_);
      fin_ -= inicio_;
      inicio_ = 0;
    }
    if (fin_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t n = fuente_(buffer_.data() + fin_, buffer_.size() - fin_);
    fin_ += n;
    terminado_ = n == 0;
    return n > 0;
  }

  // The next line, without its '\n'; valid until the next call. False at the end of the text.
  bool linea(std::string_view& l) {
    for (std::size_t visto = 0;;) {
      const char* p = buffer_.data() + inicio_;
      if (const void* nl = std::memchr(p + visto, '\n', fin_ - inicio_ - visto)) {
        const auto n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
        l = {p, n};
        inicio_ += n + 1;
        return true;
      }
      visto = fin_ - inicio_;
      if (!cargar()) break;
    }
    if (inicio_ == fin_) return false;
    l = pendiente();
    inicio_ = fin_;
    return true;
  }

 private:
  const FuenteTexto& fuente_;
  std::vector<char> buffer_;
  std::size_t inicio_ = 0;
  std::size_t fin_ = 0;
  bool terminado_ = false;
};

// `s` without the blanks around it (and a line's '\r').
inline std::string_view sinEspacios(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The readers, on `texto` past `saltos` leading lines already taken, each a mere line break.
bool leerEvemu(TextoGrabacion& texto, std::size_t saltos, DestinoGrabacion& destino,
               std::string& error);
bool leerLibinput(TextoGrabacion& texto, std::size_t saltos, DestinoGrabacion& destino,
                  std::string& error);

}  // namespace tramola::grabacion
