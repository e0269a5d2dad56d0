#pragma once

#include <string>

#include "platform/almacen_preferencias.h"

namespace tramola {

// A settings store kept in memory only: nothing is read from or written to disk, and no change is
// announced. For tools that work on a copy of the settings, and for tests.
class AlmacenMemoria final : public AlmacenPreferencias {
 public:
  void registrarValoresPorOmision(const Diccionario& v) override { capas.registrar(v); }
  std::optional<Valor> objeto(std::string_view clave) const override { return capas.buscar(clave); }
  void escribir(std::string_view clave, const Valor& v) override {
    capas.usuario.insert_or_assign(std::string(clave), v);
  }
  void borrar(std::string_view clave) override {
    if (auto it = capas.usuario.find(clave); it != capas.usuario.end()) capas.usuario.erase(it);
  }

  CapasPreferencias capas;
};

}  // namespace tramola
