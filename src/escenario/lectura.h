#pragma once

// Reading a scenario's JSON strictly: every helper refuses what it cannot take with the path of the
// offending key (`pasos[3].gesto.hz: …`), by throwing Rechazo, which the runner turns into exit
// status 2.

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/disponibilidad.h"
#include "platform/geometria.h"
#include "platform/valor.h"

namespace tramola::escenario {

using json = nlohmann::json;

inline constexpr double kTiempoMaximo = 7 * 24 * 3600.0;
inline constexpr std::size_t kDedosMaximos = 20;
// Global display coordinates: far beyond any arrangement of screens, well short of overflow.
inline constexpr double kCoordenadaMaxima = 100'000;

// A scenario that cannot be played.
struct Rechazo {
  std::string mensaje;
};

[[noreturn]] void rechazar(std::string mensaje);

// A number as text, as the messages show it.
std::string texto(double d);

double numero(const json& j, const std::string& donde);
// A number that means something only between `minimo` and `maximo`, in `unidad`.
double acotado(const json& j, const std::string& donde, double minimo, double maximo,
               const char* unidad);
// An integer from `minimo` to `maximo`.
std::int64_t entero(const json& j, const std::string& donde, std::int64_t minimo,
                    std::int64_t maximo);
double tiempo(const json& j, const std::string& donde);
bool booleano(const json& j, const std::string& donde);
std::string cadena(const json& j, const std::string& donde);
// true, false, or the time from which the facility is there.
sim::Disponibilidad disponibilidad(const json& j, const std::string& donde);
Punto punto(const json& j, const std::string& donde, double minimo, double maximo,
            const char* unidad);
// A point on the screens, in global display coordinates.
Punto puntoPantalla(const json& j, const std::string& donde);
// [x, y, w, h] in screen points, with a size that is not negative.
Rect rectPantalla(const json& j, const std::string& donde);
// Fingers on the trackpad, whose positions are normalized.
std::vector<Punto> dedos(const json& j, const std::string& donde);
// A settings value from JSON (null: none), refusing what the store cannot hold.
std::optional<Valor> valor(const json& j, const std::string& donde);
Diccionario diccionario(const json& j, const std::string& donde);
// An object, or a refusal.
const json& objeto(const json& j, const std::string& donde);
// Refuses any key of `objeto` outside `permitidas`.
void soloClaves(const json& objeto, std::initializer_list<const char*> permitidas,
                const std::string& donde);
// `donde[i]`.
std::string indice(const std::string& donde, std::size_t i);

}  // namespace tramola::escenario
