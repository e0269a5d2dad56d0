/*
 * Converts a stored value of whatever kind to the kind its reader asks for. The scalar readings
 * try one kind after another and fall back to false, zero or none, so in a boolean or number an
 * absent setting looks like a zero one. Text goes through lenient parsers that use what leads the
 * string and ignore the rest. The strict integer parser stands apart and rejects the whole text
 * instead.
 */
#include "platform/lecturas.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tramola::lectura {
namespace {

bool esEspacio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view sinEspaciosIniciales(std::string_view s) {
  while (!s.empty() && esEspacio(s.front())) s.remove_prefix(1);
  return s;
}

// Leading "Y", "y", "T", "t" or a digit 1-9, after blanks and an optional sign with zeros.
bool booleanoDeTexto(std::string_view s) {
  s = sinEspaciosIniciales(s);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  while (!s.empty() && s.front() == '0') s.remove_prefix(1);
  // Nothing but zeros is false. "-05" is true through its 5, while "0.5" stops at the point and is
  // false.
  if (s.empty()) return false;
  char c = s.front();
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The leading decimal integer after blanks, saturated to 64 bits; 0 when there is none.
std::int64_t enteroDeTexto(std::string_view s) {
  s = sinEspaciosIniciales(s);
  bool negativo = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negativo = s.front() == '-';
    s.remove_prefix(1);
  }
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    int d = c - '0';
    if (negativo) {
      // Tested before multiplying, since signed overflow is undefined. Negatives build downwards
      // because the minimum has no positive counterpart: at n = -922337203685477580 a final 8
      // still fits exactly, and a 9 saturates.
      if (n < (kMin + d) / 10) return kMin;
      n = n * 10 - d;
    } else {
      if (n > (kMax - d) / 10) return kMax;
      n = n * 10 + d;
    }
  }
  return n;
}

double dobleDeTexto(std::string_view s) {
  s = sinEspaciosIniciales(s);
  // std::from_chars accepts a leading minus but not a plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // strtod saturates the same text the right way: an infinity when too large, a zero (or a
    // subnormal) when too small. The program never changes the C locale, so "." is the point.
    return std::strtod(std::string(s).c_str(), nullptr);
  }
  return r.ec == std::errc() ? d : 0.0;
}

std::int64_t truncar(double d) {
  if (std::isnan(d)) return 0;
  // The literal rounds to 2^63, one above the largest integer, so equality must saturate too;
  // casting an out-of-range double is undefined.
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::string textoDeDoble(double d) {
  char buf[64];
  // Shortest form that reads back as the same double: 0.1 gives "0.1" and 1.0 gives "1".
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

}  // namespace

bool booleano(const std::optional<Valor>& v) {
  if (!v) return false;
  if (auto b = v->como<bool>()) return *b;
  if (auto n = v->como<std::int64_t>()) return *n != 0;
  if (auto d = v->como<double>()) return *d != 0.0;
  if (auto s = v->como<std::string>()) return booleanoDeTexto(*s);
  return false;
}

// A double loses its fraction towards zero, -2.9 giving -2. Text stops at the first non-digit, so
// "1e3" reads as 1 here but as 1000 through doble.
std::int64_t entero(const std::optional<Valor>& v) {
  if (!v) return 0;
  if (auto b = v->como<bool>()) return *b ? 1 : 0;
  if (auto n = v->como<std::int64_t>()) return *n;
  if (auto d = v->como<double>()) return truncar(*d);
  if (auto s = v->como<std::string>()) return enteroDeTexto(*s);
  return 0;
}

double doble(const std::optional<Valor>& v) {
  if (!v) return 0.0;
  if (auto b = v->como<bool>()) return *b ? 1.0 : 0.0;
  // Beyond 2^53 neighbouring integers can merge into one double.
  if (auto n = v->como<std::int64_t>()) return static_cast<double>(*n);
  if (auto d = v->como<double>()) return *d;
  if (auto s = v->como<std::string>()) return dobleDeTexto(*s);
  return 0.0;
}

std::optional<std::string> texto(const std::optional<Valor>& v) {
  if (!v) return std::nullopt;
  if (auto s = v->como<std::string>()) return *s;
  if (auto b = v->como<bool>()) return std::string(*b ? "1" : "0");
  if (auto n = v->como<std::int64_t>()) return std::to_string(*n);
  if (auto d = v->como<double>()) return textoDeDoble(*d);
  return std::nullopt;
}

// Containers are never converted: a scalar gives none, not a one-element array.
std::optional<Arreglo> arreglo(const std::optional<Valor>& v) {
  if (v) {
    if (auto a = v->como<Arreglo>()) return *a;
  }
  return std::nullopt;
}

std::optional<Diccionario> diccionario(const std::optional<Valor>& v) {
  if (v) {
    if (auto d = v->como<Diccionario>()) return *d;
  }
  return std::nullopt;
}

std::optional<std::int64_t> enteroDecimalEstricto(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || (s.front() == '-' && s.size() == 1)) return std::nullopt;
  std::int64_t n = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  // The end check refuses trailing characters, as in "12a" or "12 "; the error code covers missing
  // digits and values beyond 64 bits.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace tramola::lectura
