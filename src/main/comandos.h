#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// The command line of `tramola`, apart from main() so that it can be run in process. `args` are
// the words after the program name. Every command ends in terminarComando().

// `tramola [demo …] | defaults …`: without a desktop, `tramola` plays `rutaDemo` on the simulated
// desktop.
int ejecutarTramola(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::string& rutaDemo);

}  // namespace tramola
