#pragma once

#include <string_view>

namespace tramola {

// The system log. Each call is one whole line ("Tramola: …").
class RegistroSistema {
 public:
  virtual ~RegistroSistema() = default;
  virtual void escribir(std::string_view linea) = 0;
};

}  // namespace tramola
