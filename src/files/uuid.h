#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tramola {

// A random (version 4) UUID: an identity that no other object of the process shares.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  static Uuid nuevo();
  // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
  std::string texto() const;
  bool operator==(const Uuid&) const = default;
};

}  // namespace tramola
