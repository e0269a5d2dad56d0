// Scenario files are outside input: whatever the bytes, the runner answers with a transcript or
// a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "escenario/escenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string texto(reinterpret_cast<const char*>(datos), n);
  std::ostringstream salida, errores;
  tramola::escenario::ejecutar(texto, salida, errores);
  return 0;
}
