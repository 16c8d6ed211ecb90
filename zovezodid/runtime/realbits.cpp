#include "zovezodid/runtime/realbits.h"

// Not written yet: links nothing.

namespace zovezodid {

EnlaceRealbits enlazar_realbits(ModuloPcode& modulo) {
  return EnlaceRealbits{-1, static_cast<int64_t>(modulo.num_instrucciones)};
}

}  // namespace zovezodid
