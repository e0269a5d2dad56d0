/*
 * Turns JSON values into checked C++ values. The number readers are layered: numero tests type and
 * finiteness, acotado adds a range, and tiempo, punto, rectPantalla and dedos supply limits and
 * units. Every failure leaves through rechazar, so a reader that returns has a usable value.
 * Composite readers pass each element a longer `donde`, which makes the message point at the
 * element and not at its container.
 */
#include "escenario/lectura.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "json/valor_json.h"

namespace tramola::escenario {

// Does not return, so callers carry on after a failed test without an else. Rechazo does not
// derive from std::exception: a handler for that type will not catch it.
void rechazar(std::string mensaje) {
  throw Rechazo{std::move(mensaje)};
}

// Uses the stream's default six significant digits, which show the limits whole: 604800 and
// 100000, not 604800.000000.
std::string texto(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}

double numero(const json& j, const std::string& donde) {
  if (!j.is_number()) rechazar(donde + ": se esperaba un número");
  double d = j.get<double>();
  // A NaN must stop here: both comparisons in acotado would be false for it and let it through.
  if (!std::isfinite(d)) rechazar(donde + ": número no finito");
  return d;
}

double acotado(const json& j, const std::string& donde, double minimo, double maximo,
               const char* unidad) {
  double d = numero(j, donde);
  if (d < minimo || d > maximo) {
    rechazar(donde + ": se esperaba un número de " + texto(minimo) + " a " + texto(maximo) +
             unidad);
  }
  return d;
}

std::int64_t entero(const json& j, const std::string& donde, std::int64_t minimo,
                    std::int64_t maximo) {
  // Starts false so that a string, or a float such as 3.0, gets the same refusal as an integer out
  // of range.
  bool enRango = false;
  if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    enRango = v >= minimo && v <= maximo;
  } else if (j.is_number_unsigned()) {
    enRango = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(maximo) && maximo >= 0;
  }
  if (!enRango) {
    rechazar(donde + ": se esperaba un entero de " + std::to_string(minimo) + " a " +
             std::to_string(maximo));
  }
  return j.get<std::int64_t>();
}

double tiempo(const json& j, const std::string& donde) {
  return acotado(j, donde, 0, kTiempoMaximo, " segundos");
}

bool booleano(const json& j, const std::string& donde) {
  if (!j.is_boolean()) rechazar(donde + ": se esperaba true o false");
  return j.get<bool>();
}

std::string cadena(const json& j, const std::string& donde) {
  if (!j.is_string()) rechazar(donde + ": se esperaba un texto");
  return j.get<std::string>();
}

sim::Disponibilidad disponibilidad(const json& j, const std::string& donde) {
  sim::Disponibilidad d;
  if (j.is_boolean()) {
    if (!j.get<bool>()) d.desde.reset();
    return d;
  }
  // Tested before tiempo so that the message lists all three accepted forms; numero would ask only
  // for a number.
  if (!j.is_number()) rechazar(donde + ": se esperaba true, false o un tiempo");
  d.desde = tiempo(j, donde);
  return d;
}

Punto punto(const json& j, const std::string& donde, double minimo, double maximo,
            const char* unidad) {
  // The type comes first because an object with two keys also has size 2; the size must hold
  // before j[0] and j[1], which are not bounds-checked.
  if (!j.is_array() || j.size() != 2) rechazar(donde + ": se esperaba [x, y]");
  return Punto{acotado(j[0], donde + "[0]", minimo, maximo, unidad),
               acotado(j[1], donde + "[1]", minimo, maximo, unidad)};
}

Punto puntoPantalla(const json& j, const std::string& donde) {
  return punto(j, donde, -kCoordenadaMaxima, kCoordenadaMaxima, " puntos");
}

Rect rectPantalla(const json& j, const std::string& donde) {
  if (!j.is_array() || j.size() != 4) rechazar(donde + ": se esperaba [x, y, ancho, alto]");
  // The minimum depends on the position: the corner may be negative, the size may not. Each
  // maximum applies alone, so x + width can reach 200000.
  auto c = [&](std::size_t i, double minimo) {
    return acotado(j[i], indice(donde, i), minimo, kCoordenadaMaxima, " puntos");
  };
  return Rect{c(0, -kCoordenadaMaxima), c(1, -kCoordenadaMaxima), c(2, 0), c(3, 0)};
}

std::vector<Punto> dedos(const json& j, const std::string& donde) {
  if (!j.is_array()) rechazar(donde + ": se esperaba una lista de dedos [[x, y], …]");
  if (j.size() > kDedosMaximos)
    rechazar(donde + ": más de " + std::to_string(kDedosMaximos) + " dedos");
  std::vector<Punto> r;
  for (std::size_t i = 0; i < j.size(); ++i) {
    r.push_back(punto(j[i], indice(donde, i), 0, 1, " (posición en el trackpad)"));
  }
  return r;
}

std::optional<Valor> valor(const json& j, const std::string& donde) {
  auto r = valorDesdeJson(j);
  if (!r.error.empty()) rechazar(donde + ": " + r.error);
  return r.valor;
}

Diccionario diccionario(const json& j, const std::string& donde) {
  objeto(j, donde);
  // The dereference relies on objeto having refused null, for which valor gives none. The
  // dictionary is copied out before the temporary ends.
  return *valor(j, donde)->como<Diccionario>();
}

const json& objeto(const json& j, const std::string& donde) {
  if (!j.is_object()) rechazar(donde + ": se esperaba un objeto");
  return j;
}

void soloClaves(const json& objeto, std::initializer_list<const char*> permitidas,
                const std::string& donde) {
  for (const auto& elemento : objeto.items()) {
    const std::string& k = elemento.key();
    // Compares contents through std::string; searching for the pointer itself would compare
    // addresses. Missing keys are not noticed here.
    if (std::find_if(permitidas.begin(), permitidas.end(), [&](const char* p) { return k == p; }) ==
        permitidas.end()) {
      rechazar(donde + ": clave desconocida \"" + k + "\"");
    }
  }
}

// Nests by repeated use: the second finger's y in `dedos` is reported as `dedos[1][1]`.
std::string indice(const std::string& donde, std::size_t i) {
  return donde + "[" + std::to_string(i) + "]";
}

}  // namespace tramola::escenario
