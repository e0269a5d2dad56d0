#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json/documento_json.h"
#include "platform/valor.h"

namespace tramola {

// JSON to a store value. null means "no value": a null member of an object is left out, a null
// element of an array is dropped, a null at the top gives none. Nesting deeper than
// kProfundidadMaximaJson is refused with a message in `error`.
struct ConversionJson {
  std::optional<Valor> valor;
  std::string error;  // empty when the conversion succeeded
};
ConversionJson valorDesdeJson(const nlohmann::json& j);

nlohmann::json valorAJson(const Valor& v);

// A value typed by hand: a JSON literal when `texto` is one whole JSON document other than null,
// otherwise the text itself as a string. A document nested deeper than `profundidadMaxima` (its
// outermost value is level 0) is refused in `error` rather than kept as a text: it is plainly
// meant as JSON.
ConversionJson valorDesdeTextoLiteral(std::string_view texto,
                                      int profundidadMaxima = kProfundidadMaximaJson);

}  // namespace tramola
