#include "zovezodid/runtime/descriptores.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w15b_abrir(BufferCodigo&) {}
void emitir_w15c_leer(BufferCodigo&) {}
void emitir_w15d_posicionar(BufferCodigo&) {}

}  // namespace zovezodid
