#pragma once

// The story form of a run, for people: each step in the words of whoever did it ("tres dedos tocan
// el trackpad y se levantan en 0,15 s"), then what Tramola did in words ("click del medio"),
// grouped per step under the headings that `parte` steps give. The internal lines (events posted,
// taps, timers) are left out; the transcript keeps them.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "escenario/lectura.h"

namespace tramola::escenario {

struct Corrida;

// A step in words: what was done, and what to say when Tramola did nothing about it (empty: say
// nothing, as after a change of settings). An empty `texto` adds nothing: the step goes on the
// story of the one before it.
struct Relato {
  std::string texto;
  std::string siNada;
};

// A step in words, said when it starts: `c` is the desktop at that moment (who is in front).
using RelatoPaso = std::function<Relato(const Corrida& c)>;

// A step of kind `tipo` with its value `v`, already read and found good, in words.
RelatoPaso relatarPaso(const std::string& tipo, const json& v);

// Taps read as one step: `dedos` fingers down at `desde`, lifted at `hasta`.
RelatoPaso relatoToque(std::size_t dedos, double desde, double hasta);

// "12 s", "0,15 s": seconds as Spanish writes them, at most two decimals.
std::string segundos(double t);

// Writes the story to `salida` as the run goes.
class Narrador {
 public:
  explicit Narrador(std::ostream& salida) : salida_(salida) {}
  ~Narrador() { terminar(); }
  Narrador(const Narrador&) = delete;
  Narrador& operator=(const Narrador&) = delete;

  // A step starts at `t`.
  void paso(double t, const Relato& relato);
  // A line of the transcript.
  void efecto(const sim::Efecto& ef);
  // Writes what is held back (a line that may still repeat).
  void terminar();

 private:
  void titulo(const std::string& texto);
  // Ends the step under way: what is held back, or that nothing was done.
  void cerrarPaso();
  void escribirPendiente();

  std::ostream& salida_;
  bool conTitulo_ = false;
  bool primerTitulo_ = true;
  std::optional<double> tPaso_;
  // The last line of what Tramola did, held until a different one comes, to count repeats.
  struct Pendiente {
    double t;
    std::string texto;
    int veces;
  };
  std::optional<Pendiente> pendiente_;
  // What to say if the step under way ends with nothing done.
  std::string siNada_;
  // The helper's status line, which its log line repeats.
  std::string estadoAyudante_;
};

}  // namespace tramola::escenario
