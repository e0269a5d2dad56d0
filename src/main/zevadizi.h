#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// `tramola-zevadizi [OPCIONES]`: the lid helper daemon on this machine. Serves until SIGTERM,
// SIGINT or SIGHUP, then restores normal sleep and returns 0; returns at once when it cannot
// start (1), for bad usage (2) or for --help (0).
int ejecutarZevadizi(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tramola
