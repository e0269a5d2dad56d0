#include "lid/protocolo_zevadizi.h"

#include <array>
#include <charconv>
#include <vector>

namespace tramola {
namespace {

std::string_view sino(bool b) {
  return b ? "true" : "false";
}

std::optional<bool> leerSino(std::string_view s) {
  if (s == "true") return true;
  if (s == "false") return false;
  return std::nullopt;
}

// The words of `s` at single spaces; none when two spaces meet or the line starts or ends with one.
std::optional<std::vector<std::string_view>> palabras(std::string_view s) {
  // The views point into the caller's characters, so the text must outlive the result.
  std::vector<std::string_view> r;
  for (;;) {
    auto fin = s.find(' ');
    auto palabra = s.substr(0, fin);
    // This also catches an empty line and a trailing space: "a " leaves "" after the first word,
    // and that is refused.
    if (palabra.empty()) return std::nullopt;
    r.push_back(palabra);
    if (fin == std::string_view::npos) return r;
    s.remove_prefix(fin + 1);
  }
}

constexpr std::array<std::string_view, 11> kNombres = {
    "activo=",  "accion=",  "tapa=",       "enchufada=",  "bateria=", "sinUso=",
    "sistema=", "otraApp=", "bateriaMin=", "enchufeMin=", "corte="};
// Only ever false: a helper that controls the system's sleep writes the eleven pairs alone, as a
// helper that knew nothing of it would.
constexpr std::string_view kSinControl = "controlaReposo=false";

}  // namespace

// Checks the characters first, because from_chars alone would stop quietly at a stray one. "+5"
// gives 5 and "-5" gives -5, while "", "-", "+-5" and "5x" give none.
std::optional<std::int64_t> enteroDecimal(std::string_view s) {
  std::string_view digitos = s;
  if (!digitos.empty() && (digitos.front() == '+' || digitos.front() == '-')) {
    digitos.remove_prefix(1);
  }
  if (digitos.empty()) return std::nullopt;
  for (char c : digitos) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a minus sign but not a plus sign.
  if (s.front() == '+') s.remove_prefix(1);
  std::int64_t n = 0;
  auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  // With only digits left, the failure that remains is overflow: 9223372036854775808 is one past
  // the largest value and gives none.
  if (error != std::errc() || fin != s.data() + s.size()) return std::nullopt;
  return n;
}

std::string textoLineaEstado(const LineaEstado& l) {
  std::string s;
  s.reserve(160);
  auto par = [&s](std::string_view nombre, std::string_view valor) {
    if (!s.empty()) s += ' ';
    s += nombre;
    s += valor;
  };
  par(kNombres[0], sino(l.activo));
  par(kNombres[1], l.accion ? valorCrudo(*l.accion) : "-");
  par(kNombres[2], l.tapaCerrada ? "cerrada" : "abierta");
  par(kNombres[3], sino(l.enchufada));
  par(kNombres[4], std::to_string(l.bateria));
  par(kNombres[5], std::to_string(l.sinUso));
  par(kNombres[6], std::to_string(l.sistema));
  par(kNombres[7], sino(l.otraApp));
  par(kNombres[8], std::to_string(l.bateriaMin));
  par(kNombres[9], std::to_string(l.enchufeMin));
  par(kNombres[10], std::to_string(l.corte));
  if (!l.controlaReposo) par(kSinControl, "");
  return s;
}

std::optional<LineaEstado> leerLineaEstado(std::string_view linea) {
  auto pares = palabras(linea);
  if (!pares) return std::nullopt;
  LineaEstado l;
  if (pares->size() == kNombres.size() + 1 && pares->back() == kSinControl) {
    l.controlaReposo = false;
    pares->pop_back();
  }
  if (pares->size() != kNombres.size()) return std::nullopt;
  std::array<std::string_view, 11> v;
  for (std::size_t i = 0; i < kNombres.size(); ++i) {
    if (!(*pares)[i].starts_with(kNombres[i])) return std::nullopt;
    v[i] = (*pares)[i].substr(kNombres[i].size());
  }
  auto activo = leerSino(v[0]);
  if (v[1] != "-") {
    l.accion = accionTapaDesdeCrudo(v[1]);
    if (!l.accion) return std::nullopt;
  }
  if (v[2] != "cerrada" && v[2] != "abierta") return std::nullopt;
  l.tapaCerrada = v[2] == "cerrada";
  auto enchufada = leerSino(v[3]);
  auto otraApp = leerSino(v[7]);
  auto bateria = enteroDecimal(v[4]);
  auto sinUso = enteroDecimal(v[5]);
  auto sistema = enteroDecimal(v[6]);
  auto bateriaMin = enteroDecimal(v[8]);
  auto enchufeMin = enteroDecimal(v[9]);
  auto corte = enteroDecimal(v[10]);
  if (!activo || !enchufada || !otraApp || !bateria || !sinUso || !sistema || !bateriaMin ||
      !enchufeMin || !corte) {
    return std::nullopt;
  }
  l.activo = *activo;
  l.enchufada = *enchufada;
  l.otraApp = *otraApp;
  l.bateria = *bateria;
  l.sinUso = *sinUso;
  l.sistema = *sistema;
  l.bateriaMin = *bateriaMin;
  l.enchufeMin = *enchufeMin;
  l.corte = *corte;
  // Only the one way of writing each number reads back: "+5" or "05" is not a status line.
  if (textoLineaEstado(l) != linea) return std::nullopt;
  return l;
}

// Unlike the status line there is no round trip, so "configurar 1 05 +30 10" reads as 5, 30 and
// 10. Negative numbers pass too: ranges are not checked here.
std::optional<PedidoZevadizi> leerPedido(std::string_view linea) {
  // The limit counts the line feed, which is absent here, so 255 bytes is the longest line
  // accepted.
  if (linea.size() >= kLargoMaximoPedido) return std::nullopt;
  if (linea == "estado") return PedidoZevadizi{};
  auto p = palabras(linea);
  if (!p || p->size() != 5 || (*p)[0] != "configurar") return std::nullopt;
  if ((*p)[1] != "0" && (*p)[1] != "1") return std::nullopt;
  auto bateria = enteroDecimal((*p)[2]);
  auto enchufada = enteroDecimal((*p)[3]);
  auto minima = enteroDecimal((*p)[4]);
  if (!bateria || !enchufada || !minima) return std::nullopt;
  return PedidoZevadizi{PedidoZevadizi::Tipo::configurar, (*p)[1] == "1", *bateria, *enchufada,
                        *minima};
}

// For a status request the other fields are dropped, so they do not survive a trip through text.
std::string textoPedido(const PedidoZevadizi& p) {
  if (p.tipo == PedidoZevadizi::Tipo::estado) return "estado";
  return "configurar " + std::string(p.activo ? "1" : "0") + ' ' +
         std::to_string(p.minutosBateria) + ' ' + std::to_string(p.minutosEnchufada) + ' ' +
         std::to_string(p.bateriaMinima);
}

}  // namespace tramola
