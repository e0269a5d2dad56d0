// Request lines reach the root helper from another user's process: whatever the bytes, the parser
// answers a request or none, and what it accepts is written back to the very same line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lid/protocolo_zevadizi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view linea(reinterpret_cast<const char*>(datos), n);
  if (auto p = tramola::leerPedido(linea)) {
    if (tramola::leerPedido(tramola::textoPedido(*p)) != p) std::abort();
    if (linea.size() >= tramola::kLargoMaximoPedido) std::abort();
  }
  if (auto l = tramola::leerLineaEstado(linea)) {
    if (tramola::textoLineaEstado(*l) != linea) std::abort();
  }
  return 0;
}
