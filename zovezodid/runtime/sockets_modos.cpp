#include "zovezodid/runtime/sockets_modos.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w110d_modo_no_bloqueante(BufferCodigo&) {}
void emitir_w110e_reutilizar_socket(BufferCodigo&) {}
void emitir_w110f_cerrar_conexion(BufferCodigo&) {}
void emitir_w110g_error_socket(BufferCodigo&) {}
void emitir_w110n_esperar_sockets(BufferCodigo&) {}
void emitir_w110n_modo_no_bloqueante(BufferCodigo&) {}
void emitir_w110n_pipe(BufferCodigo&) {}
void simbolos_iat_tuberia(BufferCodigo&) {}

}  // namespace zovezodid
