#include "zovezodid/runtime/sockets6.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w110h_abrir6(BufferCodigo&) {}
void emitir_w110i_conectar6(BufferCodigo&) {}
void emitir_w110j_vincular6(BufferCodigo&) {}
void emitir_w110k_enviar6(BufferCodigo&) {}
void emitir_w110l_recibir6(BufferCodigo&) {}
void emitir_w110m_puerto6(BufferCodigo&) {}

}  // namespace zovezodid
