/*
 * Turns output that could not be written into a failing exit status, while a failure status the
 * command already had is kept as it is.
 */
#include "main/salida_comando.h"

namespace tramola {

int terminarComando(std::ostream& out, std::ostream& err, std::string_view programa, int estado) {
  out.flush();
  if (out) return estado;
  err << programa << ": no se pudo escribir la salida estándar\n" << std::flush;
  return estado == 0 ? 1 : estado;
}

}  // namespace tramola
