#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// The commands that play a scenario on the simulated desktop. They link nothing of a real
// desktop, so that `tramola-sim` runs on any machine.

// `tramola-sim [--legible | --relato] [--solo TIPOS] ESCENARIO.json`. Ends in terminarComando().
int ejecutarTramolaSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `tramola demo [--json | --detalle] [--solo TIPOS] [ESCENARIO.json]`: plays `rutaDemo` unless a
// scenario is named, as a story unless a flag asks for the lines themselves, after one line on
// `err` that says so and `porque`. `uso` is the usage shown for help and wrong use. Its exit
// status, before terminarComando().
int ejecutarDemo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& rutaDemo, const std::string& porque, const std::string& uso);

}  // namespace tramola
