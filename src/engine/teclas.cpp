#include "engine/teclas.h"

#include <array>

namespace tramola {
namespace {

constexpr std::int64_t kPrimera = 64;
constexpr std::int64_t kUltima = 126;

constexpr auto kTablaFuncion = [] {
  std::array<bool, kUltima - kPrimera + 1> t{};
  // F1…F20, Help, Home, Page Up, Forward Delete, End, Page Down and the four arrows.
  for (int c : {122, 120, 99, 118, 96, 97,  98,  100, 101, 109, 103, 111, 105, 107, 113,
                106, 64,  79, 80,  90, 114, 115, 116, 117, 119, 121, 123, 124, 125, 126}) {
    t[c - kPrimera] = true;
  }
  return t;
}();

}  // namespace

bool esTeclaFuncion(std::int64_t codigo) {
  return codigo >= kPrimera && codigo <= kUltima && kTablaFuncion[codigo - kPrimera];
}

}  // namespace tramola
