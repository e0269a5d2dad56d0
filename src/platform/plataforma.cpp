#include "platform/plataforma.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace tramola {
namespace {
std::optional<Plataforma>& instalada() {
  static std::optional<Plataforma> p;
  return p;
}
}  // namespace

void instalarPlataforma(const Plataforma& p) {
  instalada().emplace(p);
}

const Plataforma& plataformaInstalada() {
  if (!instalada()) {
    std::cerr << "Tramola: no hay plataforma instalada\n";
    std::abort();
  }
  return *instalada();
}

std::string_view nombreNotificacion(Notificacion n) {
  switch (n) {
    case Notificacion::ajustesCambiados:
      return "ajustesCambiados";
    case Notificacion::sistemaDesperto:
      return "sistemaDesperto";
  }
  return "?";
}

}  // namespace tramola
