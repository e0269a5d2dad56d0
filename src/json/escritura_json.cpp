/*
 * Writes store values as JSON text within a byte limit, and checks texts and nesting. Both
 * textoJson overloads walk the value twice with the same Escritor code: the first pass only counts
 * bytes, the second fills a string reserved to that count. The two passes must add the same
 * lengths at each step, or the reservation and the limit no longer match the text. The writer
 * copies text bytes without checking them, so textosUtf8Validos is the separate test for callers
 * to run beforehand.
 */
#include "json/escritura_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace tramola {
namespace {

// Writes a value, or only counts the bytes it would write: a text that cannot pass its bound is
// then never built, and one that can is built in one allocation of the right size.
class Escritor {
 public:
  Escritor(FormaJson forma, std::size_t limite, bool escribir)
      : sangrada_(forma == FormaJson::sangrada), limite_(limite), escribir_(escribir) {}

  void reservar(std::size_t n) { texto_.reserve(n); }
  std::size_t largo() const { return largo_; }

  // Each returns false as soon as the text passes the bound.
  bool valor(const Valor& v, int nivel) {
    // Scalars fall through to the shared cabe() at the end, while containers return their own
    // result because they may have stopped halfway. The level only drives indentation: nothing
    // here bounds the recursion.
    return std::visit(
        [&](const auto& x) -> bool {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, bool>) {
            poner(x ? "true" : "false");
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars
            // cannot run out of room. It writes no terminator, hence the length taken from r.ptr.
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            poner(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
          } else if constexpr (std::is_same_v<T, double>) {
            if (std::isfinite(x)) {
              poner(nlohmann::json(x).dump());
            } else {
              poner("null");
              conNulos_ = true;
            }
          } else if constexpr (std::is_same_v<T, std::string>) {
            cadena(x);
          } else if constexpr (std::is_same_v<T, Arreglo>) {
            return arreglo(x, nivel);
          } else {
            return diccionario(x, nivel);
          }
          return cabe();
        },
        v.variante());
  }

  bool arreglo(const Arreglo& a, int nivel) {
    poner('[');
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i > 0) poner(',');
      linea(nivel + 1);
      // The comma and line break before an element are not checked on their own: the count only
      // grows, so the check inside this call catches them too.
      if (!valor(a[i], nivel + 1)) return false;
    }
    // An empty array stays "[]" even when indented. At level 0, [1] counts 1 + 3 + 1 + 1 + 1 = 7
    // bytes, the second line break being this one.
    if (!a.empty()) linea(nivel);
    poner(']');
    return cabe();
  }

  bool diccionario(const Diccionario& d, int nivel) {
    poner('{');
    bool primero = true;
    for (const auto& [clave, v] : d) {
      if (!primero) poner(',');
      primero = false;
      linea(nivel + 1);
      cadena(clave);
      poner(sangrada_ ? ": " : ":");
      if (!valor(v, nivel + 1)) return false;
    }
    if (!d.empty()) linea(nivel);
    poner('}');
    return cabe();
  }

  // Moves the text out, so it can be called once per writer. After a stopped pass conNulos tells
  // only of the part already walked.
  TextoJson resultado(bool completo) {
    TextoJson r;
    if (completo) r.texto = std::move(texto_);
    r.conNulos = conNulos_;
    return r;
  }

 private:
  // The limit is inclusive: a text of exactly limite_ bytes fits.
  bool cabe() const { return largo_ <= limite_; }

  void poner(std::string_view s) {
    largo_ += s.size();
    if (escribir_) texto_.append(s);
  }
  void poner(char c) { poner(std::string_view(&c, 1)); }

  void linea(int nivel) {
    if (!sangrada_) return;
    auto espacios = 2 * static_cast<std::size_t>(nivel);
    // Counted before the early return, so that the counting pass sees the same bytes: level 2 adds
    // 5, a newline and four spaces.
    largo_ += 1 + espacios;
    if (!escribir_) return;
    texto_ += '\n';
    texto_.append(espacios, ' ');
  }

  // The escapes nlohmann writes, so a file keeps its bytes whichever of the two wrote it.
  void cadena(std::string_view s) {
    poner('"');
    // Start of the run not yet written. Plain bytes are copied a run at a time, and each escape
    // closes the run before it: a"b becomes two runs around \", 6 bytes with the outer quotes.
    std::size_t desde = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Unsigned, because where char is signed the bytes of a multibyte character would be
      // negative and be taken for control characters.
      auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      poner(s.substr(desde, i - desde));
      desde = i + 1;
      switch (c) {
        case '"':
          poner("\\\"");
          break;
        case '\\':
          poner("\\\\");
          break;
        case '\b':
          poner("\\b");
          break;
        case '\f':
          poner("\\f");
          break;
        case '\n':
          poner("\\n");
          break;
        case '\r':
          poner("\\r");
          break;
        case '\t':
          poner("\\t");
          break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          poner(buf);
        }
      }
    }
    poner(s.substr(desde));
    poner('"');
  }

  bool sangrada_;
  std::size_t limite_;
  bool escribir_;
  std::size_t largo_ = 0;
  std::string texto_;
  bool conNulos_ = false;
};

// The length of the well-formed UTF-8 sequence at `i`, or 0 when there is none.
std::size_t largoUtf8(std::string_view texto, std::size_t i) {
  // `i` must lie inside the text: its first byte is read without a check.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(texto[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  // The second byte's range is narrower after some leads: that rules out overlong forms
  // (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
  std::size_t resto = 0;
  unsigned char menor = 0x80, mayor = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    resto = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    resto = 2;
    if (c == 0xE0) menor = 0xA0;
    if (c == 0xED) mayor = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    resto = 3;
    if (c == 0xF0) menor = 0x90;
    if (c == 0xF4) mayor = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a cut sequence: E2
  // 82 at the end needs two more bytes and has one.
  if (texto.size() - i - 1 < resto) return 0;
  if (byte(i + 1) < menor || byte(i + 1) > mayor) return 0;
  for (std::size_t k = 2; k <= resto; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return resto + 1;
}

}  // namespace

namespace {

template <class T>
TextoJson escribirTexto(const T& valor, FormaJson forma, std::size_t limite) {
  // A dictionary root goes straight to its own method, since wrapping it in a Valor would copy it.
  auto raiz = [&](Escritor& e) {
    if constexpr (std::is_same_v<T, Diccionario>) {
      return e.diccionario(valor, 0);
    } else {
      return e.valor(valor, 0);
    }
  };
  Escritor contador(forma, limite, /*escribir=*/false);
  if (!raiz(contador)) return contador.resultado(false);
  Escritor escritor(forma, limite, /*escribir=*/true);
  escritor.reservar(contador.largo());
  // The argument is evaluated before resultado runs, so the text is finished by the time it is
  // moved out.
  return escritor.resultado(raiz(escritor));
}

}  // namespace

TextoJson textoJson(const Diccionario& valor, FormaJson forma, std::size_t limite) {
  return escribirTexto(valor, forma, limite);
}

TextoJson textoJson(const Valor& valor, FormaJson forma, std::size_t limite) {
  return escribirTexto(valor, forma, limite);
}

bool esUtf8Valido(std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    auto n = largoUtf8(texto, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8Visible(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    if (auto n = largoUtf8(texto, i)) {
      r.append(texto, i, n);
      i += n;
    } else {
      char buf[8];
      // Only one byte is skipped after a failure, so a valid character right behind it survives:
      // E2 82 41 gives \xE2\x82A.
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(texto[i]));
      r += buf;
      ++i;
    }
  }
  return r;
}

bool textosUtf8Validos(const Valor& valor) {
  if (const auto* s = valor.como<std::string>()) return esUtf8Valido(*s);
  if (const auto* a = valor.como<Arreglo>()) {
    for (const auto& e : *a) {
      if (!textosUtf8Validos(e)) return false;
    }
  }
  if (const auto* d = valor.como<Diccionario>()) {
    for (const auto& [k, e] : *d) {
      if (!esUtf8Valido(k) || !textosUtf8Validos(e)) return false;
    }
  }
  return true;
}

bool anidaMasDe(const Valor& valor, int niveles) {
  auto algunoMasHondo = [&](const auto& elementos, auto valorDe) {
    // Emptiness is tested before the level: with niveles 0, [] passes and [1] does not. Stopping
    // at level 0 also keeps the recursion from going deeper than niveles, however deep the value
    // is.
    if (elementos.empty()) return false;
    if (niveles <= 0) return true;
    for (const auto& e : elementos) {
      if (anidaMasDe(valorDe(e), niveles - 1)) return true;
    }
    return false;
  };
  if (const auto* a = valor.como<Arreglo>()) {
    return algunoMasHondo(*a, [](const Valor& e) -> const Valor& { return e; });
  }
  if (const auto* d = valor.como<Diccionario>()) {
    return algunoMasHondo(*d, [](const auto& par) -> const Valor& { return par.second; });
  }
  return false;
}

}  // namespace tramola
