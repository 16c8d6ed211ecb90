#include "zovezodid/runtime/base.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void runtime_windows_base(BufferCodigo&) {}

}  // namespace zovezodid
