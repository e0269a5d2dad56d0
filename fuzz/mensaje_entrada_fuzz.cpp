// Messages reach the root keyboard service from another user's process: whatever the bytes, the
// reader answers a message or none, and a message it reads is written back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "entrada/protocolo_entrada.h"

namespace {

using namespace tramola::protocolo_entrada;

std::vector<std::uint8_t> escrito(const Mensaje& m) {
  switch (m.tipo) {
    case Tipo::hola: {
      // The writer always says its own version; the rest is the same bytes.
      std::vector<std::uint8_t> b = hola();
      std::memcpy(b.data() + 1, &m.numero, sizeof m.numero);
      return b;
    }
    case Tipo::fijarTeclas:
      return fijarTeclas(m.numero, m.combinaciones);
    case Tipo::veredicto:
      return veredicto(m.numero, m.si);
    case Tipo::emitir:
      return emitir(m.pulsos);
    case Tipo::escribir:
      return escribir(m.combinaciones);
    case Tipo::bloqMayus:
      return bloqMayus(m.si);
    case Tipo::opciones:
      return opciones(m.plazo);
    case Tipo::pedido:
      return pedido(m.pedido);
    case Tipo::vencido:
      return vencido(m.numero);
    case Tipo::oido:
      return oido(m.oido);
    case Tipo::registro:
      return registro(m.texto);
    case Tipo::estado:
      return estado(m.estado);
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::span<const std::uint8_t> bytes(datos, n);
  std::string error;
  auto m = leer(bytes, error);
  if (!m) {
    if (error.empty()) std::abort();
    return 0;
  }
  auto otra = escrito(*m);
  if (otra.size() != n || !std::equal(otra.begin(), otra.end(), bytes.begin())) std::abort();
  return 0;
}
