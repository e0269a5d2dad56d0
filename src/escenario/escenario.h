#pragma once

#include <iosfwd>
#include <string>

namespace tramola::escenario {

enum class Formato {
  json,     // one JSON object per line
  legible,  // aligned columns for people
};

// Exit statuses of a run.
inline constexpr int kTerminado = 0;  // the scenario ran to its end
inline constexpr int kNoLeido = 1;    // the file could not be read
inline constexpr int kRechazado = 2;  // the scenario is malformed or asks for what is not supported

// Plays a scenario (the text of its JSON file) on a fresh simulated desktop and writes the
// transcript to `salida`; a refusal is explained on `errores`, naming the offending key.
int ejecutar(const std::string& texto, std::ostream& salida, std::ostream& errores,
             Formato formato = Formato::json);

// Reads the file first; `ruta` also names the scenario in messages.
int ejecutarArchivo(const std::string& ruta, std::ostream& salida, std::ostream& errores,
                    Formato formato = Formato::json);

}  // namespace tramola::escenario
