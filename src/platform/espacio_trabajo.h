#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/suscripcion.h"

namespace tramola {

// How an application may take part in the desktop.
enum class PoliticaActivacion {
  regular,    // an ordinary application with windows and a place in the Dock
  accesorio,  // no Dock icon, may show windows (a menu-bar utility)
  prohibida,  // never shows windows (a background agent)
};

struct AppEnEjecucion {
  std::int32_t pid = 0;
  std::optional<std::string> bundleId;
  std::string nombre;
  PoliticaActivacion politica = PoliticaActivacion::regular;
  bool operator==(const AppEnEjecucion&) const = default;
};

// The running applications, and opening things as the user would from the desktop.
class EspacioTrabajo {
 public:
  virtual ~EspacioTrabajo() = default;
  // The application that receives the keyboard; none when there is none.
  virtual std::optional<AppEnEjecucion> appDelFrente() const = 0;
  virtual std::vector<AppEnEjecucion> appsEnEjecucion() const = 0;
  // Where the application with this bundle identifier is installed; none when it is not.
  virtual std::optional<std::string> rutaDeApp(const std::string& bundleId) const = 0;
  // Opens (launches or brings up) the application installed under `bundleId`, in front when
  // `activar`. False when there is no such application or it could not be opened.
  virtual bool abrirApp(const std::string& bundleId, bool activar) = 0;
  // Opens a URL with the application the system assigns to it (a file URL: the file, folder or
  // application itself). False when the system refused.
  virtual bool abrirUrl(const std::string& url) = 0;
  // The icon the desktop shows for the file at `ruta`, as an image file path or an icon-theme
  // name; none when there is none.
  virtual std::optional<std::string> iconoDeArchivo(const std::string& ruta) const = 0;

  // The front application's bundle identifier without a copy, for the key path, which must not
  // allocate: empty when there is no front application or it has none. The view lasts until the
  // running applications change; use it at once. Main thread only.
  virtual std::string_view bundleDelFrente() const = 0;
  // Whether some window has the keyboard for the window keys to arrange, from what the platform
  // already knows (the key path asks it). A platform that cannot tell says yes.
  virtual bool hayVentanaAlFrente() const { return true; }
  // Calls `f` whenever another window gets the keyboard, until the handle is dropped; an empty
  // handle where the platform does not tell. By value: the platforms that tell keep `f`.
  virtual Suscripcion alCambiarFrente(
      std::function<void()> /*f*/) const {  // NOLINT(performance-unnecessary-value-param)
    return {};
  }
};

}  // namespace tramola
