#include "zovezodid/runtime/sistema.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w16a_tiempo(BufferCodigo&) {}
void emitir_w16b_entorno(BufferCodigo&) {}
void emitir_w16c_directorio(BufferCodigo&) {}
void emitir_w16d_sistema(BufferCodigo&) {}
void emitir_w17a_pid(BufferCodigo&) {}

}  // namespace zovezodid
