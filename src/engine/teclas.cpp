#include "engine/teclas.h"

#include <array>
#include <span>

namespace tramola {
namespace {

using namespace tecla;

// The keys on which the platform sets the fn flag by itself, a flag per code from F17 to ↑.
constexpr std::int64_t kPrimera = kF17;
constexpr std::int64_t kUltima = kFlechaArriba;
constexpr std::int64_t kTeclasF[] = {kF1,  kF2,  kF3,  kF4,  kF5,  kF6,  kF7,  kF8,  kF9,  kF10,
                                     kF11, kF12, kF13, kF14, kF15, kF16, kF17, kF18, kF19, kF20};
constexpr std::int64_t kNavegacion[] = {kAyuda, kInicio, kRePag, kSuprimir, kFin, kAvPag};
constexpr std::int64_t kFlechas[] = {kFlechaIzquierda, kFlechaDerecha, kFlechaAbajo, kFlechaArriba};

constexpr auto kTablaFuncion = [] {
  std::array<bool, kUltima - kPrimera + 1> tabla{};
  using Grupo = std::span<const std::int64_t>;
  for (Grupo grupo : {Grupo(kTeclasF), Grupo(kNavegacion), Grupo(kFlechas)}) {
    for (std::int64_t c : grupo) tabla[c - kPrimera] = true;
  }
  return tabla;
}();

}  // namespace

bool esTeclaFuncion(std::int64_t codigo) {
  return codigo >= kPrimera && codigo <= kUltima && kTablaFuncion[codigo - kPrimera];
}

}  // namespace tramola
