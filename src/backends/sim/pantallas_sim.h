#pragma once

#include <cstddef>
#include <vector>

#include "platform/pantallas.h"

namespace tramola::sim {

// The displays: one laptop screen with a menu bar unless a scenario says otherwise.
class PantallasSim final : public Pantallas {
 public:
  std::vector<Pantalla> pantallas() const override { return lista; }
  std::optional<Pantalla> pantallaPrincipal() const override {
    if (principal >= lista.size()) return std::nullopt;
    return lista[principal];
  }

  std::vector<Pantalla> lista = {Pantalla{{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
  std::size_t principal = 0;  // the screen with the keyboard focus
};

}  // namespace tramola::sim
