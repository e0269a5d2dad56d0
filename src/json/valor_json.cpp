/*
 * Converts between nlohmann trees and store values in both directions, and turns typed text into a
 * value. From a tree, an empty result has two meanings told apart by the error text: with no
 * message it is a null to be left out, with one the whole conversion is abandoned. Typed text
 * never becomes a tree: it goes through valorDesdeDocumento.
 */
#include "json/valor_json.h"

#include <cmath>
#include <limits>

namespace tramola {
namespace {

// `error` is shared by the whole recursion and must be empty on entry, as containers take any
// message in it for a failure of their last element.
std::optional<Valor> convertir(const nlohmann::json& j, int profundidad, std::string& error) {
  // The root is level 0, so a value at level 64 is accepted and one at 65 refused, even a null.
  if (profundidad > kProfundidadMaximaJson) {
    error = "anidamiento de más de " + std::to_string(kProfundidadMaximaJson) + " niveles";
    return std::nullopt;
  }
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return std::nullopt;
    case nlohmann::json::value_t::boolean:
      return Valor(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Valor(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      // Above 9223372036854775807 the number becomes a real and may lose digits:
      // 18446744073709551615 turns into 18446744073709551616.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Valor(static_cast<std::int64_t>(u));
      }
      return Valor(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Valor(j.get<double>());
    case nlohmann::json::value_t::string:
      return Valor(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Arreglo a;
      a.reserve(j.size());
      for (const auto& e : j) {
        auto v = convertir(e, profundidad + 1, error);
        // Checked before `v`, which is also empty for a null. Dropping nulls shifts positions:
        // [1,null,2] becomes two elements.
        if (!error.empty()) return std::nullopt;
        if (v) a.push_back(std::move(*v));
      }
      return Valor(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      Diccionario d;
      for (const auto& [k, e] : j.items()) {
        auto v = convertir(e, profundidad + 1, error);
        if (!error.empty()) return std::nullopt;
        if (v) d.insert_or_assign(k, std::move(*v));
      }
      return Valor(std::move(d));
    }
    case nlohmann::json::value_t::binary:
      error = "datos binarios";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

ConversionJson valorDesdeJson(const nlohmann::json& j) {
  ConversionJson r;
  r.valor = convertir(j, 0, r.error);
  if (!r.error.empty()) r.valor.reset();
  return r;
}

nlohmann::json valorAJson(const Valor& v) {
  return std::visit(
      [](const auto& x) -> nlohmann::json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Arreglo>) {
          // Made explicitly as an array, because a default json is null and an empty list would be
          // lost on reading back.
          auto a = nlohmann::json::array();
          for (const auto& e : x) a.push_back(valorAJson(e));
          return a;
        } else if constexpr (std::is_same_v<T, Diccionario>) {
          auto o = nlohmann::json::object();
          for (const auto& [k, e] : x) o[k] = valorAJson(e);
          return o;
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no infinities or NaN; they become null and read back as no value.
          if (!std::isfinite(x)) return nullptr;
          return x;
        } else {
          return x;
        }
      },
      v.variante());
}

ConversionJson valorDesdeTextoLiteral(std::string_view texto, int profundidadMaxima) {
  auto d = valorDesdeDocumento(texto, profundidadMaxima);
  ConversionJson r;
  // Tested first: `valor` is empty here too, and the text would otherwise end up as a string.
  // Below, 12 gives an integer, while hola and null, which yield no value, stay strings.
  if (d.error == DocumentoValor::Error::profundidad) {
    r.error = d.motivo();
  } else if (d.valor) {
    r.valor = std::move(d.valor);
  } else {
    r.valor = Valor(texto);
  }
  return r;
}

}  // namespace tramola
