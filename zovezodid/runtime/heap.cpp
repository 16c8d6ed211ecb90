#include "zovezodid/runtime/heap.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void runtime_heap(BufferCodigo&) {}

}  // namespace zovezodid
