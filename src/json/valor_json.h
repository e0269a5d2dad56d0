#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/valor.h"

namespace tramola {

inline constexpr int kProfundidadMaximaJson = 64;

// JSON to a store value. null means "no value": a null member of an object is left out, a null
// element of an array is dropped, a null at the top gives none. Nesting deeper than
// kProfundidadMaximaJson is refused with a message in `error`.
struct ConversionJson {
  std::optional<Valor> valor;
  std::string error;  // empty when the conversion succeeded
};
ConversionJson valorDesdeJson(const nlohmann::json& j);

nlohmann::json valorAJson(const Valor& v);

// A JSON literal when `texto` parses as one, otherwise the text itself as a string.
Valor valorDesdeTextoLiteral(const std::string& texto);

}  // namespace tramola
