#pragma once

#include <cstdint>

namespace tramola {

// What Tramola asks of the desktop itself, beyond keys and clicks.
enum class Intencion : std::uint8_t {
  vistaGeneral,  // the overview of every window
  ventanasApp,   // the front application's windows
  lanzador,      // what a lone tap of Super shows
};

// What keeps an intent from acting on the running desktop now.
enum class Impedimento : std::uint8_t {
  ninguno,        // it acts
  sinVista,       // nothing here shows it: no command set by hand, no desktop that answers
  delEscritorio,  // the desktop does it itself on the same key (GNOME's lone Super, its overview)
  // The desktop gives that key to something of its own (KDE Plasma's lone Super, its launcher)
  // and no command was set by hand to run in its place.
  teclaDelEscritorio,
};

// The requests of the program that the platform performs its own way: a desktop's D-Bus call, a
// command set by hand, the Mac's Dock. Each does nothing where it cannot act (the platform says
// so in the log as it sees fit) and is tried afresh at the next request. Main thread only.
class Intenciones {
 public:
  virtual ~Intenciones() = default;

  // Whether `i` would act if asked now; asked by the settings window each time it is drawn.
  virtual Impedimento impedimento(Intencion i) = 0;
  // The overview of every window.
  virtual void mostrarVistaGeneral() = 0;
  // The front application's windows.
  virtual void mostrarVentanasApp() = 0;
  // What a lone tap of Super shows: the Dock of a Mac, the window overview where the desktop
  // does nothing of its own on that key.
  virtual void mostrarLanzador() = 0;
};

}  // namespace tramola
