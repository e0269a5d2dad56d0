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
};

}  // namespace tramola::linux_
