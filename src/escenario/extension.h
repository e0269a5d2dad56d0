#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/aplicacion.h"
#include "backends/sim/escritorio.h"
#include "escenario/argumentos.h"
#include "escenario/interfaz_sim.h"
#include "escenario/lectura.h"

namespace tramola::escenario {

// What is being played: the simulated desktop, and Tramola on it once started.
struct Corrida {
  sim::Escritorio e;
  // With `"inicio": "app"`: what the user sees of the application.
  std::unique_ptr<InterfazSim> ui;
  std::optional<Aplicacion> app;
  // The user quit (a `salir` step, or the menu's "Salir").
  bool salir = false;
};

// What a step does when its time comes.
using Hecho = std::function<void(Corrida&)>;

using LectorSeccion =
    std::function<void(sim::Escritorio& e, const json& valor, const std::string& donde)>;
using LectorPaso = std::function<Hecho(const json& valor, double t, const std::string& donde)>;
using LectorAccion = std::function<Hecho(const Diccionario& args, const std::string& donde)>;

// What one subsystem adds to the scenario format. Every reader checks its value strictly (see
// lectura.h) and refuses with the key's path; nothing is half-read.
struct Extension {
  // `escritorio.<clave>`: sets the desktop up before anything starts. Read in key order.
  std::map<std::string, LectorSeccion> secciones;
  // Runs once all of `escritorio` was read (also when it is absent), for defaults that depend on
  // several sections and for checks across them.
  std::function<void(sim::Escritorio& e)> completarEscritorio;
  // Step kinds: `{"t": …, "<clave>": valor}`.
  std::map<std::string, LectorPaso> pasos;
  // `accion` steps by name: what to queue, given the step's `args`.
  std::map<std::string, LectorAccion> acciones;
  // Kinds of transcript line this subsystem adds beyond the fixed core.
  std::vector<std::string> tiposDeLinea;
};

// Queues `trabajo` on the main queue as the action `nombre`, as Tramola's own rules do: it runs
// after the step, in order, with an `accion` line just before.
Hecho despachar(std::string nombre, Diccionario args, std::function<void(Aplicacion&)> trabajo);

// Every subsystem's part of the format, in the order they are consulted.
const std::vector<Extension>& extensiones();

// One per subsystem (extensiones.cpp lists them).
Extension extensionBase();
Extension extensionTapa();
Extension extensionAccesibilidad();
Extension extensionArchivos();
Extension extensionTeclas();
Extension extensionApp();

}  // namespace tramola::escenario
