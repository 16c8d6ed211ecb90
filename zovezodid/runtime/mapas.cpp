#include "zovezodid/runtime/mapas.h"

// Not written yet: emits nothing.

namespace zovezodid {

void emitir_mapas(BufferCodigo&) {}

}  // namespace zovezodid
