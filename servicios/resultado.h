#pragma once

#include <cstdint>

namespace servicios {

// The answer of an operation that gives a value or fails: `codigo` is 0 with
// the value, or the negative code of the failure with an empty value.
template <class T>
struct Resultado {
  int64_t codigo = 0;
  T valor{};

  bool ok() const { return codigo == 0; }
};

}  // namespace servicios
