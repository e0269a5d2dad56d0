#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola::entrada {

// tramola-entrada: the root service that owns the keyboards and the virtual devices. Reads its
// options from `args`, serves until SIGTERM, SIGINT or SIGHUP, and returns the exit status.
int ejecutarServicio(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tramola::entrada
