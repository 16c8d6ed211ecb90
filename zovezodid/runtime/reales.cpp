#include "zovezodid/runtime/reales.h"

// Not written yet: emits nothing.

namespace zovezodid {

void emitir_reales_texto(BufferCodigo&) {}

}  // namespace zovezodid
