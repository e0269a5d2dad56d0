#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// `tramola-zevadizi [OPCIONES]`: the lid helper daemon on this machine. Returns only when it
// cannot start (or for --help); otherwise it serves until it is stopped.
int ejecutarZevadizi(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tramola
