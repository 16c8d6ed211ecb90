#include "zovezodid/runtime/archivos.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w13_fs(BufferCodigo&) {}
void emitir_w14a_rename(BufferCodigo&) {}
void emitir_w14b_estado(BufferCodigo&) {}
void emitir_w14c_listar(BufferCodigo&) {}

}  // namespace zovezodid
