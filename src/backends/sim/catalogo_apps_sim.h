/*
 * Answers both queries from one public vector that its owner fills; a lookup compares the exact
 * path and gives a copy of the first match, or nullopt.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/catalogo_apps.h"

namespace tramola::sim {

// The installed applications of the simulated desktop.
class CatalogoAppsSim final : public CatalogoApps {
 public:
  std::vector<AppInstalada> apps() const override { return instaladas; }
  std::optional<AppInstalada> app(const std::string& ruta) const override {
    for (const auto& a : instaladas) {
      if (a.ruta == ruta) return a;
    }
    return std::nullopt;
  }
  std::vector<AppInstalada> instaladas;
};

}  // namespace tramola::sim
