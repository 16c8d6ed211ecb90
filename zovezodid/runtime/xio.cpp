#include "zovezodid/runtime/xio.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_xio_windows(BufferCodigo&) {}
void emitir_wsys_args(BufferCodigo&) {}
void emitir_wsys_linea_ruta(BufferCodigo&) {}

}  // namespace zovezodid
