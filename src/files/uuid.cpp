/*
 * Draws sixteen random bytes, four from each call to the random device, then overwrites the
 * version and variant bits; the text form prints the bytes in order.
 */
#include "files/uuid.h"

#include <random>

namespace tramola {

Uuid Uuid::nuevo() {
  std::random_device azar;
  Uuid u;
  for (std::size_t i = 0; i < u.bytes.size(); i += 4) {
    auto r = azar();
    for (std::size_t k = 0; k < 4; ++k) u.bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
  // The low half stays random: 0xAB becomes 0x4B, hence the 4 opening the third group.
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);  // version 4
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return u;
}

std::string Uuid::texto() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[bytes[i] >> 4];
    s += kHex[bytes[i] & 0xF];
  }
  return s;
}

}  // namespace tramola
