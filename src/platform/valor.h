#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tramola {

class Valor;
using Arreglo = std::vector<Valor>;
using Diccionario = std::map<std::string, Valor, std::less<>>;

// A settings value as the store keeps it: the property-list kinds (boolean, integer, real,
// string, array, dictionary with string keys). Absence is expressed with std::optional<Valor>.
class Valor {
 public:
  using Variante = std::variant<bool, std::int64_t, double, std::string, Arreglo, Diccionario>;

  Valor() : v_(false) {}
  Valor(bool b) : v_(b) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Valor(T n) : v_(static_cast<std::int64_t>(n)) {}
  Valor(double d) : v_(d) {}
  Valor(const char* s) : v_(std::string(s)) {}
  Valor(std::string_view s) : v_(std::string(s)) {}
  Valor(std::string s) : v_(std::move(s)) {}
  Valor(Arreglo a) : v_(std::move(a)) {}
  Valor(Diccionario d) : v_(std::move(d)) {}

  template <class T>
  bool es() const {
    return std::holds_alternative<T>(v_);
  }
  template <class T>
  const T* como() const {
    return std::get_if<T>(&v_);
  }
  // Integers and reals; a boolean is not a number here.
  bool esNumero() const { return es<std::int64_t>() || es<double>(); }

  const Variante& variante() const { return v_; }
  bool operator==(const Valor&) const = default;

 private:
  Variante v_;
};

}  // namespace tramola
