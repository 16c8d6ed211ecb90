#include "zovezodid/runtime/sockets.h"

// Not written yet: emits nothing, so a call of one of its routines fails
// the assembly with a missing label.

namespace zovezodid {

void emitir_w18a_sockets(BufferCodigo&, bool) {}
void emitir_w18_direccion4(BufferCodigo&, std::string_view, std::string_view) {}
void emitir_w18d_escuchar(BufferCodigo&) {}
void emitir_w19a_aceptar(BufferCodigo&) {}
void emitir_w19b_enviar(BufferCodigo&) {}
void emitir_w19c_recibir(BufferCodigo&) {}
void emitir_w19d_enviar_a(BufferCodigo&) {}
void emitir_w110a_recibir_de(BufferCodigo&) {}
void emitir_w110b_puerto_local(BufferCodigo&) {}
void emitir_w110b_tiempo_socket(BufferCodigo&) {}

}  // namespace zovezodid
