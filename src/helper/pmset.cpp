/*
 * Runs the pmset tool to switch sleep off or on, to sleep at once and to read the idle minutes
 * from its text output. Each run passes through correr, which logs a timeout and hands the result
 * back, so its callers only decide what counts as success. The commands need a finished run with
 * status 0, while the reading accepts any finished run and leaves the verdict to the parser.
 */
#include "helper/pmset.h"

#include <algorithm>

#include "lid/protocolo_zevadizi.h"

namespace tramola {
namespace {

// Far more than the tool prints; the rest is read and dropped.
constexpr std::size_t kSalidaMaxima = 64 * 1024;

// Decodes each sequence by its lead byte and then checks the code point against the minimum for
// its length: C0 80 has length 2 and decodes to 0, below 0x80, so it is refused.
bool esUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t largo;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      largo = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      largo = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      largo = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + largo > s.size()) return false;
    for (std::size_t k = 1; k < largo; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and what lies past the last code point are not UTF-8.
    static constexpr std::uint32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimo[largo] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += largo;
  }
  return true;
}

}  // namespace

std::optional<ResultadoProceso> Pmset::correr(const std::vector<std::string>& args,
                                              std::optional<std::size_t> limiteSalida) {
  auto r = procesos_.ejecutar(ruta_, args, limiteSalida);
  if (r && r->vencido && avisos_) {
    std::string orden = ruta_;
    for (const auto& a : args) orden += " " + a;
    avisos_->escribir("tramola-zevadizi: " + orden + " no terminó en " +
                      std::to_string(kPlazoPmset) + " s: se lo cortó; el ayudante sigue");
  }
  return r;
}

bool Pmset::correrPmset(const std::vector<std::string>& args) {
  auto r = correr(args, std::nullopt);
  return r && !r->vencido && r->estado == 0;
}

void Pmset::desactivarReposo(bool desactivado) {
  // Set by both directions: a failed run that turns sleep back on also makes controlaReposo false,
  // until a later run succeeds.
  controla_ = correrPmset({"-a", "disablesleep", desactivado ? "1" : "0"});
}

void Pmset::dormirAhora() {
  correrPmset({"sleepnow"});
}

std::optional<std::int64_t> Pmset::minutosSistema(bool enchufada) {
  // An error status with a matching section is read like any other output.
  auto r = correr({"-g", "custom"}, kSalidaMaxima);
  if (!r || r->vencido) return std::nullopt;
  return minutosEnSalidaPmset(r->salida, enchufada);
}

std::optional<std::int64_t> minutosEnSalidaPmset(std::string_view salida, bool enchufada) {
  // Emptied text has no header to find, so the answer is none rather than 0.
  if (!esUtf8(salida)) salida = {};
  std::string_view cabecera = enchufada ? "AC Power:" : "Battery Power:";
  auto donde = salida.find(cabecera);
  if (donde == std::string_view::npos) return std::nullopt;
  std::string_view resto = salida.substr(donde + cabecera.size());
  std::int64_t sleep = 0;
  std::int64_t displaysleep = 0;
  while (!resto.empty()) {
    auto fin = resto.find('\n');
    std::string_view linea = resto.substr(0, fin);
    resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
    if (linea.empty()) continue;
    // Without this stop, the other power source's values would overwrite the ones read here.
    if (linea.back() == ':') break;  // the next section
    std::string_view primera, segunda;
    int cuenta = 0;
    // Takes the first two words, split at spaces only, and ignores the rest: " sleep  10 (note)"
    // gives "sleep" and "10".
    for (std::size_t i = 0; i < linea.size() && cuenta < 2;) {
      if (linea[i] == ' ') {
        ++i;
        continue;
      }
      auto j = linea.find(' ', i);
      if (j == std::string_view::npos) j = linea.size();
      (cuenta == 0 ? primera : segunda) = linea.substr(i, j - i);
      ++cuenta;
      i = j;
    }
    if (cuenta < 2) continue;
    auto n = enteroDecimal(segunda);
    if (!n) continue;
    if (primera == "displaysleep") displaysleep = *n;
    if (primera == "sleep") sleep = *n;
  }
  return std::max(sleep, displaysleep);
}

}  // namespace tramola
