#pragma once

#include <cstdint>
#include <limits>

namespace zovezodid {

// What linking the text-to-real module into a module leaves for the
// translators of natives 0 to 21.
struct EnlaceRealbits {
  // Index in funciones of the linked at_realbits; -1 when nothing was linked.
  int64_t funcion_realbits = -1;
  // Index of the first linked instruction; the number of instructions of the
  // module when nothing was linked (no index reaches the default).
  int64_t primera_enlazada = std::numeric_limits<int64_t>::max();
};

}  // namespace zovezodid
