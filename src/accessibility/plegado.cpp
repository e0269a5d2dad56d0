#include "accessibility/plegado.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace tramola {
namespace {

bool esAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char minusculaAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::u16string aUtf16(std::string_view s) {
  std::u16string r(s.size(), u'\0');  // never more UTF-16 units than UTF-8 bytes
  std::int32_t largo = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strFromUTF8WithSub(r.data(), static_cast<std::int32_t>(r.size()), &largo, s.data(),
                       static_cast<std::int32_t>(s.size()), 0xFFFD, nullptr, &e);
  r.resize(U_SUCCESS(e) ? static_cast<std::size_t>(largo) : 0);
  return r;
}

std::string aUtf8(const std::u16string& s) {
  std::string r(s.size() * 3, '\0');
  std::int32_t largo = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strToUTF8WithSub(r.data(), static_cast<std::int32_t>(r.size()), &largo, s.data(),
                     static_cast<std::int32_t>(s.size()), 0xFFFD, nullptr, &e);
  r.resize(U_SUCCESS(e) ? static_cast<std::size_t>(largo) : 0);
  return r;
}

// Calls an ICU function that writes into a buffer, growing the buffer once when it was short.
template <class F>
std::u16string conBuffer(std::size_t estimado, F&& f) {
  std::u16string r(estimado, u'\0');
  UErrorCode e = U_ZERO_ERROR;
  std::int32_t largo = f(r.data(), static_cast<std::int32_t>(r.size()), &e);
  if (e == U_BUFFER_OVERFLOW_ERROR) {
    r.assign(static_cast<std::size_t>(largo), u'\0');
    e = U_ZERO_ERROR;
    largo = f(r.data(), static_cast<std::int32_t>(r.size()), &e);
  }
  r.resize(U_SUCCESS(e) ? static_cast<std::size_t>(largo) : 0);
  return r;
}

std::u16string plegarMayusculas(const std::u16string& s) {
  return conBuffer(s.size() + 8, [&](UChar* d, std::int32_t cap, UErrorCode* e) {
    return u_strFoldCase(d, cap, s.data(), static_cast<std::int32_t>(s.size()), U_FOLD_CASE_DEFAULT,
                         e);
  });
}

}  // namespace

namespace {

// Folding, decomposing and dropping marks, with ICU: right for any text, and slow.
std::string plegarCompleto(std::string_view texto) {
  // Folding first, so that what folding composes (a dotted capital I, say) is decomposed too.
  std::u16string plegado = plegarMayusculas(aUtf16(texto));
  UErrorCode e = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
  if (U_FAILURE(e)) return aUtf8(plegado);
  std::u16string descompuesto =
      conBuffer(plegado.size() * 2 + 8, [&](UChar* d, std::int32_t cap, UErrorCode* err) {
        return unorm2_normalize(nfd, plegado.data(), static_cast<std::int32_t>(plegado.size()), d,
                                cap, err);
      });
  std::u16string sinMarcas;
  sinMarcas.reserve(descompuesto.size());
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(descompuesto.size()); i < n;) {
    std::int32_t inicio = i;
    UChar32 c;
    U16_NEXT(descompuesto.data(), i, n, c);
    if (U_GET_GC_MASK(c) & U_GC_MN_MASK) continue;
    sinMarcas.append(descompuesto, static_cast<std::size_t>(inicio),
                     static_cast<std::size_t>(i - inicio));
  }
  return aUtf8(sinMarcas);
}

// What the full path gives for each single code point of the Latin letters (up to U+024F) and of
// the general punctuation (U+2000 to U+206F), worked out once. Neither holds a combining mark,
// and folding and decomposition work code point by code point there, so a title written with
// them alone is folded by table, without ICU.
class TablaLatina {
 public:
  TablaLatina() {
    for (char32_t c = kInicioLatin; c < kFinLatin; ++c) latin_[c - kInicioLatin] = plegar(c);
    for (char32_t c = kInicioPuntuacion; c < kFinPuntuacion; ++c) {
      puntuacion_[c - kInicioPuntuacion] = plegar(c);
    }
  }
  // None for a code point outside the table.
  const std::string* buscar(UChar32 c) const {
    if (c >= static_cast<UChar32>(kInicioLatin) && c < static_cast<UChar32>(kFinLatin))
      return &latin_[static_cast<std::size_t>(c) - kInicioLatin];
    if (c >= static_cast<UChar32>(kInicioPuntuacion) && c < static_cast<UChar32>(kFinPuntuacion))
      return &puntuacion_[static_cast<std::size_t>(c) - kInicioPuntuacion];
    return nullptr;
  }

 private:
  static constexpr char32_t kInicioLatin = 0x80, kFinLatin = 0x250;
  static constexpr char32_t kInicioPuntuacion = 0x2000, kFinPuntuacion = 0x2070;

  static std::string plegar(char32_t c) {
    // Every code point of the table is a valid scalar value of at most three bytes.
    char utf8[4];
    std::int32_t largo = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(utf8), largo, static_cast<UChar32>(c));
    return plegarCompleto(std::string_view(utf8, static_cast<std::size_t>(largo)));
  }

  std::array<std::string, kFinLatin - kInicioLatin> latin_;
  std::array<std::string, kFinPuntuacion - kInicioPuntuacion> puntuacion_;
};

const TablaLatina& tablaLatina() {
  static const TablaLatina tabla;
  return tabla;
}

}  // namespace

std::string plegarMayusculasYDiacriticos(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(texto.data());
  auto n = static_cast<std::int32_t>(texto.size());
  for (std::int32_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      r.push_back(minusculaAscii(static_cast<char>(s[i++])));
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, n, c);
    const std::string* plegado = c >= 0 ? tablaLatina().buscar(c) : nullptr;
    if (!plegado) return plegarCompleto(texto);
    r += *plegado;
  }
  return r;
}

bool igualesSinMayusculas(std::string_view a, std::string_view b) {
  if (esAscii(a) && esAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return minusculaAscii(x) == minusculaAscii(y);
           });
  }
  auto a16 = aUtf16(a);
  auto b16 = aUtf16(b);
  UErrorCode e = U_ZERO_ERROR;
  int r = u_strCaseCompare(a16.data(), static_cast<std::int32_t>(a16.size()), b16.data(),
                           static_cast<std::int32_t>(b16.size()), U_FOLD_CASE_DEFAULT, &e);
  return U_SUCCESS(e) && r == 0;
}

std::string_view recortarBlancos(std::string_view texto) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(texto.data());
  auto n = static_cast<std::int32_t>(texto.size());
  std::int32_t inicio = 0;
  while (inicio < n) {
    std::int32_t i = inicio;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // A byte that is not UTF-8 comes back negative and is no whitespace.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    inicio = i;
  }
  std::int32_t fin = n;
  while (fin > inicio) {
    std::int32_t i = fin;
    UChar32 c;
    U8_PREV(s, inicio, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    fin = i;
  }
  return texto.substr(static_cast<std::size_t>(inicio), static_cast<std::size_t>(fin - inicio));
}

}  // namespace tramola
