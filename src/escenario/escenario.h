#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tramola::escenario {

enum class Formato {
  json,     // one JSON object per line
  legible,  // every line in aligned columns
  relato,   // the story for people: each step in words, then what Tramola did in words
};

// Exit statuses of a run.
inline constexpr int kTerminado = 0;  // the scenario ran to its end
inline constexpr int kNoLeido = 1;    // the file could not be read
inline constexpr int kNoEscrito = 1;  // the transcript could not be written
inline constexpr int kRechazado = 2;  // the scenario is malformed or asks for what is not supported

struct Opciones {
  Formato formato = Formato::json;
  // The kinds of line (`que`) to print; empty prints them all.
  std::vector<std::string> solo;
  // Names the program at the start of every message.
  std::string programa = "tramola-sim";
};

// Plays a scenario (the text of its JSON file) on a fresh simulated desktop and writes the
// transcript to `salida` line by line as the effects happen; a refusal is explained on `errores`,
// naming the offending key, before any line is written. The run stops at the first failed write
// to `salida` and returns kNoEscrito; saying so is left to the caller, which owns the stream.
int ejecutar(const std::string& texto, std::ostream& salida, std::ostream& errores,
             const Opciones& opciones = {});

// Reads the file first; `ruta` also names the scenario in messages.
int ejecutarArchivo(const std::string& ruta, std::ostream& salida, std::ostream& errores,
                    const Opciones& opciones = {});

// Whether `que` names a kind of transcript line.
bool esTipoDeLinea(std::string_view que);

}  // namespace tramola::escenario
