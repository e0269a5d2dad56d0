#pragma once

#include <ostream>
#include <string_view>

namespace tramola {

// Ends a command: flushes its output and checks that all of it was written. A command whose
// output was lost (a full disk, a closed descriptor) has failed however well the rest went:
// one line on `err` naming `programa`, and exit status 1 in place of success.
int terminarComando(std::ostream& out, std::ostream& err, std::string_view programa, int estado);

}  // namespace tramola
