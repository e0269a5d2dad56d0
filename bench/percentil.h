#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tramola::banco {

// The `p` quantile (0 to 1) of `v` by nearest rank; 0 for no values.
inline double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace tramola::banco
