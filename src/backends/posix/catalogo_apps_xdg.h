#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/catalogo_apps.h"

namespace tramola::posix {

// The applications of the desktop's menus: the desktop entries ("*.desktop") of the
// "applications" folders under $XDG_DATA_HOME and $XDG_DATA_DIRS. An entry's identifier is its
// desktop-file id, the file name without ".desktop" ("org.gnome.Nautilus"), which is also how
// the desktop itself names the application.
class CatalogoAppsXdg final : public CatalogoApps {
 public:
  // `carpetas`: the "applications" folders, most important first; empty: the XDG ones.
  explicit CatalogoAppsXdg(std::vector<std::string> carpetas = {});
  std::vector<AppInstalada> apps() const override;
  std::optional<AppInstalada> app(const std::string& ruta) const override;

 private:
  std::vector<std::string> carpetas_;
};

// The entry of a desktop file's text: none unless it is an application entry that is meant to be
// shown ("Type=Application", neither "NoDisplay=true" nor "Hidden=true").
std::optional<AppInstalada> leerEntradaEscritorio(const std::string& ruta,
                                                  const std::string& contenido);

}  // namespace tramola::posix
