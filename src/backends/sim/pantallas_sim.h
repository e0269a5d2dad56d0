#pragma once

#include <cstddef>
#include <vector>

#include "platform/pantallas.h"

namespace tramola::sim {

// The displays: one laptop screen with a menu bar unless a scenario says otherwise. They are kept
// as every facility reads them, y down from the top left of the first screen; scenarios and
// transcripts give screens and the frames placed on them in the form of the platform the
// scenario format was made for (origin at the bottom left of the first screen, y up), which
// fijarEnFormaEscenario() and enFormaEscenario() translate.
class PantallasSim final : public Pantallas {
 public:
  std::vector<Pantalla> pantallas() const override { return lista; }
  std::optional<Pantalla> pantallaPrincipal() const override {
    if (principal >= lista.size()) return std::nullopt;
    return lista[principal];
  }

  // The screens as a scenario gives them, the first one the primary screen.
  void fijarEnFormaEscenario(const std::vector<Pantalla>& enFormaEscenario);
  // A rectangle of these coordinates in a scenario's form, and back: the same flip, both ways,
  // about the first screen's top edge as the scenario placed it.
  Rect enFormaEscenario(const Rect& r) const;
  Rect desdeFormaEscenario(const Rect& r) const { return enFormaEscenario(r); }

  std::vector<Pantalla> lista = {Pantalla{{0, 0, 1440, 900}, {0, 25, 1440, 875}}};
  std::size_t principal = 0;  // the screen with the keyboard focus

 private:
  // Where y = 0 of these coordinates lies in a scenario's: the first screen's top edge.
  double arriba_ = 900;
};

}  // namespace tramola::sim
