#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/catalogo_apps.h"

namespace tramola::linux_ {

// The applications of the desktop's menus as GIO lists them: the desktop entries it finds under
// $XDG_DATA_HOME and $XDG_DATA_DIRS, those meant to be shown on this desktop. An application's
// identifier is its desktop-file id without ".desktop" ("org.gnome.Nautilus"), which is also how
// the desktop itself names it.
class CatalogoAppsGio final : public CatalogoApps {
 public:
  std::vector<AppInstalada> apps() const override;
  std::optional<AppInstalada> app(const std::string& ruta) const override;
  // Its desktop entry, found by its id as the desktop finds it, hidden from the menus or not.
  std::optional<AppInstalada> appDeId(const std::string& id) const override;
};

}  // namespace tramola::linux_
