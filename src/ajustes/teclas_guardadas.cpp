/*
 * Converts keys and modifiers between their stored integers and the program's own types through
 * the mac:: functions, casting between the store's signed integer and the unsigned event flags.
 */
#include "ajustes/teclas_guardadas.h"

#include "teclado_mac/teclado_mac.h"

namespace tramola {

std::int32_t leerTeclaGuardada(std::int64_t guardada) {
  return mac::teclaDeMac(guardada);
}

std::int64_t teclaParaGuardar(std::int32_t tecla) {
  return mac::macDeTecla(tecla);
}

Modificadores leerModificadoresGuardados(std::int64_t guardados) {
  return mac::modificadoresDeBanderas(static_cast<std::uint64_t>(guardados));
}

std::int64_t modificadoresParaGuardar(Modificadores modificadores) {
  return static_cast<std::int64_t>(mac::banderasDeModificadores(modificadores));
}

}  // namespace tramola
