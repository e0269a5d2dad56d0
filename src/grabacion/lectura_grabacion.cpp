#include "grabacion/lectura_grabacion.h"

#include <algorithm>
#include <cstring>

#include "grabacion/texto_grabacion.h"

namespace tramola::grabacion {
namespace {

// A line that is only spaces and perhaps a comment of printable ASCII, ended by "\n" or "\r\n":
// nothing but a line break to evemu and to YAML alike (where a tab, another control character, a
// lone "\r" or a byte past ASCII could mean more).
bool soloSalto(std::string_view l) {
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  std::size_t i = 0;
  while (i < l.size() && l[i] == ' ') ++i;
  if (i == l.size()) return true;
  if (l[i] != '#') return false;
  return std::all_of(l.begin() + static_cast<std::ptrdiff_t>(i), l.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

class Recolector final : public DestinoGrabacion {
 public:
  void dispositivo(FormatoGrabacion formato, const evdev::DescripcionTouchpad& t) override {
    grabacion.formato = formato;
    grabacion.touchpad = t;
  }
  void evento(const input_event& e) override { grabacion.eventos.push_back(e); }
  Grabacion grabacion;
};

}  // namespace

bool leerGrabacion(const FuenteTexto& fuente, DestinoGrabacion& destino, std::string& error) {
  TextoGrabacion texto(fuente);
  // An evemu recording starts, past its comments, with "X: " lines; anything else is YAML. The
  // lines looked at stay in the buffer for the reader, but for the leading ones that both formats
  // see as a mere line break: those are taken and counted, so that a long run of them does not
  // fill the buffer. Other blank or comment lines (a tab, a control character) are looked past
  // while they fit in the buffer; past that the text is taken for YAML, which refuses them.
  for (std::size_t desde = 0, visto = 0;;) {
    auto pendiente = texto.pendiente();
    const auto fin = pendiente.find('\n', visto);
    if (fin == std::string_view::npos) {
      visto = pendiente.size();
      if (desde == 0 && visto > kLargoMaximoLinea) {
        texto.lineaLarga();
        error = texto.error();
        return false;
      }
      if (texto.cargar()) continue;
      if (texto.lleno()) return leerLibinput(texto, destino, error);
      pendiente = texto.pendiente();
    }
    if (desde >= pendiente.size()) break;
    const auto cruda = pendiente.substr(desde, fin - desde);
    if (desde == 0 && fin != std::string_view::npos && soloSalto(cruda)) {
      texto.tomarLinea(fin + 1);
      visto = 0;
      continue;
    }
    const auto linea = sinEspacios(cruda);
    desde = visto = fin == std::string_view::npos ? pendiente.size() : fin + 1;
    if (linea.empty() || linea.front() == '#') continue;
    if (linea.size() >= 2 && linea[1] == ':' && linea[0] >= 'A' && linea[0] <= 'Z') {
      return leerEvemu(texto, destino, error);
    }
    return leerLibinput(texto, destino, error);
  }
  error = "la grabación está vacía";
  return false;
}

std::optional<Grabacion> leerGrabacion(std::string_view texto, std::string& error) {
  const FuenteTexto fuente = [&texto](char* destino, std::size_t n) {
    n = std::min(n, texto.size());
    if (n > 0) std::memcpy(destino, texto.data(), n);
    texto.remove_prefix(n);
    return n;
  };
  Recolector r;
  if (!leerGrabacion(fuente, r, error)) return std::nullopt;
  return std::move(r.grabacion);
}

}  // namespace tramola::grabacion
