#include "backends/linux/x11/lista_ventanas_x11.h"

namespace tramola::linux_ {

std::optional<std::vector<InfoVentana>> ListaVentanasX11::ventanasEnPantalla() const {
  if (ventanas_.conexion().perdida()) return std::nullopt;
  std::vector<InfoVentana> r;
  for (VentanaX v : ventanas_.pila()) {
    auto tipo = ventanas_.tipo(v);
    if (tipo == TipoVentanaX::escritorio) continue;
    auto estado = ventanas_.estado(v);
    // A window that went away between the list and its reading is no longer on screen.
    if (!estado || estado->oculta || !ventanas_.enEscritorioActual(v)) continue;
    auto marco = ventanas_.marco(v);
    if (!marco) continue;
    std::int64_t capa = tipo == TipoVentanaX::dock ? kCapaDock : estado->arriba ? kCapaArriba : 0;
    r.push_back(
        {static_cast<std::uint32_t>(v), ventanas_.pid(v), capa, ventanas_.opacidad(v), *marco});
  }
  return r;
}

}  // namespace tramola::linux_
