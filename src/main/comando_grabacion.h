#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// `tramola grabacion [opciones] ARCHIVO`: replays a touchpad recording through the recogniser and
// prints, per touch, what fired or the rule that stopped it. `args` are the words after
// "grabacion". Exit status: 0 done, 1 the file could not be read, 2 wrong usage or a malformed
// recording.
int ejecutarComandoGrabacion(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);

}  // namespace tramola
