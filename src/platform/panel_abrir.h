#pragma once

#include <optional>
#include <string>

namespace tramola {

// A modal panel that chooses one folder (no files, no multiple selection).
struct PedidoCarpeta {
  std::string boton;    // the prompt of the confirming button
  std::string mensaje;  // shown above the browser
  std::optional<std::string> carpetaInicial;
};

// A modal panel that chooses one installed application (no folders, single selection).
struct PedidoApp {
  std::string titulo{};
  std::string boton{};  // empty for the platform's own
  std::string carpetaInicial{};
};

// A modal panel that chooses one file or one folder.
struct PedidoDestino {
  std::string boton{};
  std::string mensaje{};
  std::optional<std::string> carpetaInicial{};
};

class PanelAbrir {
 public:
  virtual ~PanelAbrir() = default;
  // Brings the application to the front, ignoring other applications.
  virtual void activarAplicacion() = 0;
  // Runs the panel modally; the chosen folder's plain path, or none when cancelled.
  virtual std::optional<std::string> elegirCarpeta(const PedidoCarpeta& pedido) = 0;

  // The application and destination choosers of the settings window. Modal; the chosen file's
  // plain absolute path, or none when cancelled.
  virtual std::optional<std::string> elegirApp(const PedidoApp& pedido) = 0;
  virtual std::optional<std::string> elegirDestino(const PedidoDestino& pedido) = 0;
};

}  // namespace tramola
