/*
 * Lists every row of the settings schema in one fixed table and answers from it: which row a key
 * has, which defaults get registered, whether a value is acceptable and how to tell the user what
 * is. Checks at compile time keep the keys unique and the registered rows first. The kind of a row
 * picks the branch both in testing a value and in describing it, so the two functions have to
 * change together. The table of defaults is built from the rows on first use and shared from then
 * on.
 */
#include "ajustes/esquema_ajustes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace tramola {
namespace {

using namespace ajuste;

// A setting declared in the header but left out here is unknown to buscarAjuste and gets no
// registered default. Adding one means raising the array size, and the count asserted below too
// when the row is registered.
constexpr std::array<const DefinicionAjuste*, 34> kEsquema = {
    &gestoClickMedio,
    &gestoPausa,
    &gestoVolumen,
    &gestoCanciones,
    &cancionesIzquierdaSiguiente,
    &gestoBrillo,
    &zonaBrillo,
    &gestoMissionControl,
    &toqueCommandDock,
    &command2Arroba,
    &botonVerdeInvertido,
    &finderEnterAbre,
    &finderBorrarAtras,
    &atajosVentanas,
    &f5RecargaNavegador,
    &escCierraCarteles,
    &copiarUltimaDescarga,
    &carpetaUltimaDescarga,
    &atajosArchivos,
    &tapaCerradaDespierta,
    &bloqMayusSinDemora,
    &tapaMinutosBateria,
    &tapaMinutosEnchufada,
    &tapaBateriaMinima,
    &atajosVentanasTeclas,
    &teclasF,
    &yaRegistroArranque,
    &yaAbrioAjustes,
    &bloqMayusCambiado,
    &TRSinMotor,
    &TRFeedPrueba,
    &TRPruebaRecordatorio,
    &TRVistaGeneral,
    &TRVentanasApp,
};

// Being consteval, a duplicate key stops the build. At run time it would go unnoticed, since
// buscarAjuste returns the first match.
consteval bool sinClavesRepetidas() {
  for (std::size_t i = 0; i < kEsquema.size(); ++i) {
    for (std::size_t j = i + 1; j < kEsquema.size(); ++j) {
      if (kEsquema[i]->clave == kEsquema[j]->clave) return false;
    }
  }
  return true;
}
static_assert(sinClavesRepetidas());

// Registration stops at the first unregistered row, so they must all come last.
consteval std::size_t registradas() {
  std::size_t n = 0;
  while (n < kEsquema.size() && kEsquema[n]->registrado) ++n;
  // A registered row after the first unregistered one turns the result into 0, which can't match
  // the asserted count, so a misplaced row breaks the build.
  for (std::size_t i = n; i < kEsquema.size(); ++i) {
    if (kEsquema[i]->registrado) return 0;
  }
  return n;
}
static_assert(registradas() == 26);

// Both ends are inclusive and a missing bound is open: with 0.05 to 0.5, both 0.05 and 0.5 pass.
bool dentroDe(const LimitesAjuste& l, double x) {
  return (!l.minimo || x >= *l.minimo) && (!l.maximo || x <= *l.maximo);
}

bool todosSon(const auto& elementos, auto&& prueba) {
  return std::all_of(elementos.begin(), elementos.end(), prueba);
}

// The shortest text that reads back as `d` ("0.05", "100").
std::string numero(double d) {
  char buf[32];
  // The shortest form of a double takes at most 24 characters, so the buffer can't run out. No
  // terminator is written, hence the end taken from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// "131072, 262144 y 524288": the bits of `mascara`, as the decimal numbers a user adds up.
std::string bitsEnDecimal(std::uint64_t mascara) {
  std::vector<std::string> bits;
  // Shifting the top bit out leaves 0. Without the test for 0, a mask that uses bit 63 would loop
  // forever.
  for (std::uint64_t b = 1; b != 0 && b <= mascara; b <<= 1) {
    if (mascara & b) bits.push_back(std::to_string(b));
  }
  std::string r;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // The last bit is joined with " y ", the earlier ones with commas: 0x1E0000 gives "131072,
    // 262144, 524288 y 1048576".
    if (i > 0) r += i + 1 == bits.size() ? " y " : ", ";
    r += bits[i];
  }
  return r;
}

// The result starts with a space so that it can be appended directly: a lone minimum of 0 gives
// "un entero desde 0", and no bounds add nothing.
std::string rango(const LimitesAjuste& l) {
  if (l.minimo && l.maximo) return " de " + numero(*l.minimo) + " a " + numero(*l.maximo);
  if (l.minimo) return " desde " + numero(*l.minimo);
  if (l.maximo) return " hasta " + numero(*l.maximo);
  return "";
}

}  // namespace

std::optional<Valor> DefinicionAjuste::porOmision() const {
  if (!registrado) return std::nullopt;
  switch (tipo) {
    case TipoAjuste::booleano:
      return Valor(booleano);
    case TipoAjuste::entero:
      return Valor(entero);
    case TipoAjuste::real:
      return Valor(real);
    case TipoAjuste::texto:
      return Valor(texto);
    case TipoAjuste::listaDeDiccionarios:
      return Valor(Arreglo{});
    case TipoAjuste::diccionarioDeTextos:
      return Valor(Diccionario{});
  }
  return std::nullopt;
}

std::span<const DefinicionAjuste* const> esquemaAjustes() {
  return kEsquema;
}

const DefinicionAjuste* buscarAjuste(std::string_view clave) {
  for (const auto* d : kEsquema) {
    if (d->clave == clave) return d;
  }
  return nullptr;
}

// Unregistered rows yield no value and are skipped, so their absence stays visible to readers. The
// static local is initialised once, even with several threads, and the reference stays valid until
// the program exits.
const Diccionario& valoresPorOmision() {
  static const Diccionario tabla = [] {
    Diccionario t;
    for (const auto* d : kEsquema) {
      if (auto v = d->porOmision()) t.emplace(d->clave, std::move(*v));
    }
    return t;
  }();
  return tabla;
}

void registrarValoresPorOmision(AlmacenPreferencias& almacen) {
  almacen.registrarValoresPorOmision(valoresPorOmision());
}

bool admiteValor(const DefinicionAjuste& d, const Valor& valor) {
  const auto& l = d.limites;
  switch (d.tipo) {
    case TipoAjuste::booleano:
      return valor.es<bool>();
    case TipoAjuste::entero: {
      auto n = valor.como<std::int64_t>();
      if (!n) return false;
      if (l.mascara != 0) {
        auto bits = static_cast<std::uint64_t>(*n);
        // Rejects any stray bit and also an empty selection. With the mask 0x1E0000, 0xC0000
        // passes, 0xC0001 fails on its lowest bit and 0 fails for having none. Negative numbers
        // fail as well, because the cast to unsigned sets their high bits.
        if ((bits & ~l.mascara) != 0 || (bits & l.mascara) == 0) return false;
      }
      return dentroDe(l, static_cast<double>(*n));
    }
    case TipoAjuste::real: {
      if (!valor.esNumero()) return false;
      auto x = lectura::doble(valor);
      // NaN needs its own test: a row without bounds would let it through, as dentroDe then
      // compares nothing.
      return !std::isnan(x) && dentroDe(l, x);
    }
    case TipoAjuste::texto:
      return valor.es<std::string>();
    case TipoAjuste::listaDeDiccionarios: {
      auto a = valor.como<Arreglo>();
      // An empty list passes, as an empty dictionary does below; one element of another kind
      // refuses the whole value.
      return a && todosSon(*a, [](const Valor& e) { return e.es<Diccionario>(); });
    }
    case TipoAjuste::diccionarioDeTextos: {
      auto m = valor.como<Diccionario>();
      return m && todosSon(*m, [](const auto& e) { return e.second.template es<std::string>(); });
    }
  }
  return false;
}

std::string describirValoresAdmitidos(const DefinicionAjuste& d) {
  const auto& l = d.limites;
  switch (d.tipo) {
    case TipoAjuste::booleano:
      return "true o false";
    case TipoAjuste::entero:
      // The mask takes precedence over the range in the text, so a row with both would not show
      // its bounds although admiteValor enforces them.
      if (l.mascara != 0) {
        return "uno o más de " + bitsEnDecimal(l.mascara) + ", sumados";
      }
      return "un entero" + rango(l);
    case TipoAjuste::real:
      return "un número" + rango(l);
    case TipoAjuste::texto:
      return "un texto";
    case TipoAjuste::listaDeDiccionarios:
      return "una lista de diccionarios";
    case TipoAjuste::diccionarioDeTextos:
      return "un diccionario de textos";
  }
  return "";
}

}  // namespace tramola
