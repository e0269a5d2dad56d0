#pragma once

#include <optional>
#include <string_view>

namespace tramola {

// What the helper does with the system's sleep, in the order of its cases.
enum class AccionTapa {
  normal,     // system sleep allowed as usual
  despierta,  // system sleep disabled: awake with the lid closed
  dormirYa,   // system sleep allowed again and the machine put to sleep at once
};

// The word written in the helper's log and status line.
constexpr std::string_view valorCrudo(AccionTapa a) {
  switch (a) {
    case AccionTapa::normal:
      return "normal";
    case AccionTapa::despierta:
      return "despierta";
    case AccionTapa::dormirYa:
      return "dormirYa";
  }
  return "normal";
}

// Exactly one of the three words, with its capitalisation; none for anything else.
constexpr std::optional<AccionTapa> accionTapaDesdeCrudo(std::string_view crudo) {
  for (auto a : {AccionTapa::normal, AccionTapa::despierta, AccionTapa::dormirYa}) {
    if (valorCrudo(a) == crudo) return a;
  }
  return std::nullopt;
}

}  // namespace tramola
