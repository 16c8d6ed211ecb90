#include "zovezodid/runtime/permisos.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w15a_permisos(BufferCodigo&) {}
void emitir_w110n_permisos_ruta(BufferCodigo&) {}
void emitir_w110n_permisos_handle(BufferCodigo&) {}
void simbolos_iat_permisos(BufferCodigo&) {}

}  // namespace zovezodid
