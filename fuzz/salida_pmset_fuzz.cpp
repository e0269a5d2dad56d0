// pmset's output is another program's: whatever it prints, the helper reads minutes or falls back
// and never crashes. The minutes are read as printed, sign included, so a negative can only come
// from a line that carries a minus sign (the decision takes anything below 1 as "never sleeps").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helper/pmset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view salida(reinterpret_cast<const char*>(datos), n);
  for (bool enchufada : {true, false}) {
    auto m = tramola::minutosEnSalidaPmset(salida, enchufada);
    if (m && *m < 0 && salida.find('-') == std::string_view::npos) std::abort();
  }
  return 0;
}
