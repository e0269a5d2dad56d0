// pmset's output is another program's: whatever it prints, the helper reads minutes or falls back,
// never crashes, and never reads a negative time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helper/pmset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view salida(reinterpret_cast<const char*>(datos), n);
  for (bool enchufada : {true, false}) {
    auto m = tramola::minutosEnSalidaPmset(salida, enchufada);
    if (m && *m < 0) std::abort();
  }
  return 0;
}
