#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/eventos.h"
#include "platform/suscripcion.h"

// What the windows bind to that lives outside the settings and the subsystems they own: the
// permission state and the update checks, handed in as plain values and callbacks so that the
// windows do not depend on how the shell keeps them.
namespace tramola {

// Subscribes a callback that runs on every change; the subscription ends the observation.
using Suscribir = std::function<Suscripcion(std::function<void()>)>;

// The Accessibility permission as the windows see it.
struct EntradaPermiso {
  std::function<bool()> concedido = [] { return false; };
  Suscribir suscribir;  // told only when `concedido` really changes; may be empty
  std::function<void()> pedirPermiso = [] {};
  // The exact command that grants it, where the user grants it by hand; empty otherwise.
  std::function<std::string()> orden = [] { return std::string(); };
};

// The key combinations Tramola asked the desktop for and another program holds, so that they never
// reach Tramola. None where every combination can be taken.
struct EntradaAjenas {
  std::function<std::vector<TeclaDeInteres>()> lista = [] { return std::vector<TeclaDeInteres>{}; };
  Suscribir suscribir;  // may be empty
};

// The update checks. Without a controller (a development copy) nothing can start a check.
struct EntradaActualizaciones {
  std::function<bool()> hayControlador = [] { return false; };
  std::function<bool()> buscaAutomaticamente = [] { return false; };
  std::function<void(bool)> fijarBuscaAutomaticamente = [](bool) {};
  std::function<void()> buscarActualizaciones = [] {};
  Suscribir suscribir;  // may be empty
};

}  // namespace tramola
