#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tramola {

// An application installed on the machine, as the application chooser shows it.
struct AppInstalada {
  std::string ruta;      // the application's file: a bundle, or a desktop entry on Linux
  std::string bundleId;  // its identifier; empty when it has none
  std::string nombre{};  // the name the desktop shows for it
  std::optional<std::string> icono{};  // an image file path or an icon-theme name
  bool operator==(const AppInstalada&) const = default;
};

// The installed applications, for the chooser of an F key's application and of the applications
// where a file shortcut stays off.
class CatalogoApps {
 public:
  virtual ~CatalogoApps() = default;
  // What the chooser lists, sorted by name.
  virtual std::vector<AppInstalada> apps() const = 0;
  // The application at `ruta`, read afresh; none when the file cannot be read as one.
  virtual std::optional<AppInstalada> app(const std::string& ruta) const = 0;
  // The installed application whose identifier is `id`, for its name and icon where the
  // workspace cannot say where it is (a Wayland session); none when none is. Here, from apps().
  virtual std::optional<AppInstalada> appDeId(const std::string& id) const {
    for (auto& a : apps()) {
      if (a.bundleId == id) return a;
    }
    return std::nullopt;
  }
};

}  // namespace tramola
