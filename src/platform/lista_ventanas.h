#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometria.h"

namespace tramola {

// One on-screen window as the window server lists it.
struct InfoVentana {
  std::uint32_t numero = 0;  // the window server's number
  std::int32_t pid = 0;      // the owning process
  std::int64_t capa = 0;     // 0 for normal windows; panels, menus and the like above
  double alfa = 1;
  Rect limites;  // global display coordinates, origin top left
  bool operator==(const InfoVentana&) const = default;
};

// The window server's list of windows.
class ListaVentanas {
 public:
  virtual ~ListaVentanas() = default;
  // The windows on screen, without desktop elements, front to back; none when the list cannot
  // be read.
  virtual std::optional<std::vector<InfoVentana>> ventanasEnPantalla() const = 0;
};

}  // namespace tramola
