#include "zovezodid/runtime/cadenas.h"

// Not written yet: emits nothing.

namespace zovezodid {

void emitir_cadenas_arreglos(BufferCodigo&) {}

}  // namespace zovezodid
