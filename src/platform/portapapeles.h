#pragma once

#include <vector>

#include "platform/archivos.h"

namespace tramola {

// The general pasteboard, which the user pastes from.
class Portapapeles {
 public:
  virtual ~Portapapeles() = default;
  // Clears it, then writes the URLs, one item each. Main thread only.
  virtual void escribirUrls(const std::vector<UrlArchivo>& urls) = 0;
};

}  // namespace tramola
