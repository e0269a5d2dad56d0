#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/valor.h"

// The store's typed readings. Every reader of a setting goes through these, so a value of an
// unexpected kind reads the same way everywhere. The rules are written down in
// docs/settings-file.md.
namespace tramola::lectura {

bool booleano(const std::optional<Valor>& v);
std::int64_t entero(const std::optional<Valor>& v);
double doble(const std::optional<Valor>& v);
std::optional<std::string> texto(const std::optional<Valor>& v);
std::optional<Arreglo> arreglo(const std::optional<Valor>& v);
std::optional<Diccionario> diccionario(const std::optional<Valor>& v);

// Parses an integer the strict way: optional sign, decimal digits only, within 64 bits.
std::optional<std::int64_t> enteroDecimalEstricto(std::string_view s);

}  // namespace tramola::lectura
