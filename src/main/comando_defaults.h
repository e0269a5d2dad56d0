#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// `tramola defaults read|write|delete …`: reads and changes the saved settings file from the
// command line, through the same store as the application (locked, atomic, noticed by a running
// copy). `args` are the words after "defaults". Exit status: 0 done, 1 key not saved or the change
// could not be saved, 2 wrong usage.
int ejecutarComandoDefaults(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err);

}  // namespace tramola
