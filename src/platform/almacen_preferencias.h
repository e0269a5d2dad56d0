#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lecturas.h"
#include "platform/valor.h"

namespace tramola {

// The per-user settings store: a persistent user layer over a volatile registration layer of
// defaults. Every write posts Notificacion::ajustesCambiados; so does a change made by another
// process, once the store notices it.
class AlmacenPreferencias {
 public:
  virtual ~AlmacenPreferencias() = default;

  // Adds to the registration layer (never persisted).
  virtual void registrarValoresPorOmision(const Diccionario& valores) = 0;
  // The user's value, else the registered one, else none.
  virtual std::optional<Valor> objeto(std::string_view clave) const = 0;
  virtual void escribir(std::string_view clave, const Valor& valor) = 0;
  virtual void borrar(std::string_view clave) = 0;

  // Typed readings, the same for every backend.
  bool booleano(std::string_view clave) const { return lectura::booleano(objeto(clave)); }
  std::int64_t entero(std::string_view clave) const { return lectura::entero(objeto(clave)); }
  double doble(std::string_view clave) const { return lectura::doble(objeto(clave)); }
  std::optional<std::string> texto(std::string_view clave) const {
    return lectura::texto(objeto(clave));
  }
  std::optional<Arreglo> arreglo(std::string_view clave) const {
    return lectura::arreglo(objeto(clave));
  }
  std::optional<Diccionario> diccionario(std::string_view clave) const {
    return lectura::diccionario(objeto(clave));
  }
};

// The two layers, for backends to share the lookup rule.
struct CapasPreferencias {
  Diccionario registro;
  Diccionario usuario;

  std::optional<Valor> buscar(std::string_view clave) const {
    if (auto it = usuario.find(clave); it != usuario.end()) return it->second;
    if (auto it = registro.find(clave); it != registro.end()) return it->second;
    return std::nullopt;
  }
  void registrar(const Diccionario& valores) {
    for (const auto& [k, v] : valores) registro.insert_or_assign(k, v);
  }
};

}  // namespace tramola
