#pragma once

#include <string>
#include <string_view>

namespace tramola {

// Text compared the way the platform compares it without a locale. UTF-8 in and out; bytes that
// are not UTF-8 count as U+FFFD.

// Every letter to its case-folded (lower-case) form and every diacritical mark removed, after
// canonical decomposition: "Más" becomes "mas", "Recordármelo" becomes "recordarmelo".
std::string plegarMayusculasYDiacriticos(std::string_view texto);

// Equal once case is folded ("r" and "R"); diacritics still count.
bool igualesSinMayusculas(std::string_view a, std::string_view b);

// Without whitespace and line breaks (Unicode's White_Space) at either end.
std::string_view recortarBlancos(std::string_view texto);

}  // namespace tramola
