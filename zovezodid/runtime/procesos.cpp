#include "zovezodid/runtime/procesos.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w17b_procesos(BufferCodigo&) {}
void emitir_w17c_tuberia(BufferCodigo&) {}
void emitir_w17d_senal(BufferCodigo&) {}
void emitir_w110n_senal_hijo(BufferCodigo&) {}

}  // namespace zovezodid
