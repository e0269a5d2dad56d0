#pragma once

#include <string_view>

namespace tramola {

// The two requests the notifier takes: the overview of all windows, and the overview of the front
// application's windows.
namespace notificacion_dock {
inline constexpr std::string_view kVistaGeneral = "com.apple.expose.awake";
inline constexpr std::string_view kVentanasApp = "com.apple.expose.front.awake";
}  // namespace notificacion_dock

// The Dock's private notification function, once found.
class NotificadorDock {
 public:
  virtual void enviar(std::string_view notificacion, int argumento) = 0;

 protected:
  ~NotificadorDock() = default;
};

class Dock {
 public:
  virtual ~Dock() = default;
  // Looks the function up; nullptr when it cannot be found now. What it returns lives as long as
  // the process.
  virtual NotificadorDock* buscarNotificador() = 0;
};

}  // namespace tramola
