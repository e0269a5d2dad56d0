#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/valor.h"

namespace tramola {

enum class FormaJson { sangrada, compacta };

// A written JSON text, or none when it would pass the size bound it was given.
struct TextoJson {
  std::optional<std::string> texto;
  bool conNulos = false;  // a real that is not finite was written as null: it reads back as absent
};

// `valor` as JSON text, the way the settings file is written: object keys in byte order (the order
// the maps keep), reals as nlohmann writes them (1.0 stays "1.0"), texts with only the escapes JSON
// needs (the rest stays UTF-8); `sangrada` puts each member and element on a line of its own,
// indented two spaces a level, `compacta` writes no blanks at all. JSON has no infinities or NaN:
// those are written as null. Texts must be valid UTF-8 (textosUtf8Validos). Building stops once
// the text passes `limite` bytes.
TextoJson textoJson(const Diccionario& valor, FormaJson forma,
                    std::size_t limite = std::numeric_limits<std::size_t>::max());
TextoJson textoJson(const Valor& valor, FormaJson forma,
                    std::size_t limite = std::numeric_limits<std::size_t>::max());

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF. The only text JSON can carry.
bool esUtf8Valido(std::string_view texto);
// Every text in `valor`, dictionary keys included, is valid UTF-8.
bool textosUtf8Validos(const Valor& valor);
// `texto` for a message: each byte that is not part of valid UTF-8 shown as \xHH.
std::string utf8Visible(std::string_view texto);

// Whether anything inside `valor` lies more than `niveles` levels below it (an element of an
// array is one level below the array; an empty array has nothing below it).
bool anidaMasDe(const Valor& valor, int niveles);

}  // namespace tramola
