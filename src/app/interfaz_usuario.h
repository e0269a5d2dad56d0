#pragma once

#include <string>
#include <vector>

#include "app/menu_barra.h"
#include "platform/geometria.h"

namespace tramola {

// The application's two windows. What they hold is the windows' own business; the shell only
// decides when they are created, shown and closed.
enum class TipoVentana { ajustes, permiso };

struct EstadoVentana {
  Rect marco;  // the window's frame, in screen coordinates
  bool visible = false;
};

// What the user sees of the application outside the windows' contents: the menu-bar item, the
// two windows as frames, the modal alert. One implementation per toolkit, one on the simulated
// desktop. Main thread only.
class InterfazUsuario {
 public:
  virtual ~InterfazUsuario() = default;
  // Shows the menu-bar item with this icon and menu, replacing what it showed.
  virtual void mostrarBarra(const Barra& barra) = 0;
  // Creates the window once: titled, closable, minimisable, not resizable, with this content
  // size, centred on the screen, hidden, and kept (not destroyed) when the user closes it.
  virtual void crearVentana(TipoVentana tipo, const std::string& titulo, Tamano contenido) = 0;
  // Brings the application to the front and the created window to the front as the key window.
  virtual EstadoVentana mostrarVentana(TipoVentana tipo) = 0;
  // Hides the created window.
  virtual void cerrarVentana(TipoVentana tipo) = 0;
  // A modal alert with one default button; returns once the user dismissed it.
  virtual void mostrarAlerta(const std::string& mensaje, const std::string& informativo) = 0;
  // Asks the application to end: the orderly stop runs, then the process ends.
  virtual void terminar() = 0;
};

}  // namespace tramola
