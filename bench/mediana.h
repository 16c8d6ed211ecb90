#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The median of the values (the mean of the middle two for an even count).
inline double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
