#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tramola {

// How every command of the executables reads its words. `-h` and `--help` show the usage on the
// standard output, wherever they are; `--` ends the options, so that a word beginning with a dash
// can follow; an option that takes a value takes the next word, whatever it is, or the text after
// its `=`; every other word is the command's, in order. A wrong use is one line on the error
// stream, "PROGRAMA: what is wrong", then a blank line and the usage, and exit status 2.
class LectorOpciones {
 public:
  // What a value or a word makes of it: empty when it is taken, else why not.
  using Lectura = std::function<std::string(const std::string&)>;

  LectorOpciones(std::string programa, std::string uso)
      : programa_(std::move(programa)), uso_(std::move(uso)) {}

  // An option without a value, such as "--legible".
  LectorOpciones& bandera(std::string nombre, std::function<void()> alVerla);
  // "NOMBRE VALOR" or "NOMBRE=VALOR"; an empty value counts as missing.
  LectorOpciones& conValor(std::string nombre, Lectura alLeer);
  // The command's words, in order; without this the command takes none. After `libresTras` of
  // them, a word beginning with a dash is a word as well (a value such as -1), save the help.
  LectorOpciones& palabras(Lectura alLeer,
                           std::size_t libresTras = std::numeric_limits<std::size_t>::max());

  // None when the command goes on; else its exit status: 0 when the usage was shown, 2 when a
  // wrong use was told.
  std::optional<int> leer(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) const;
  // A wrong use found after the reading, told the same way. Returns 2.
  int malUso(std::ostream& err, const std::string& mensaje) const;

 private:
  struct Opcion {
    std::string nombre;
    std::function<void()> bandera;
    Lectura valor;
  };
  const Opcion* buscar(const std::string& nombre) const;

  std::string programa_;
  std::string uso_;
  std::vector<Opcion> opciones_;
  Lectura palabras_;
  std::size_t libresTras_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace tramola
