#pragma once

namespace zovezodid {

struct BufferCodigo;

// Socket readiness, non-blocking modes, reuse, shutdown, pending errors and pipes.
void emitir_w110d_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110e_reutilizar_socket(BufferCodigo& buffer);
void emitir_w110f_cerrar_conexion(BufferCodigo& buffer);
void emitir_w110g_error_socket(BufferCodigo& buffer);
void emitir_w110n_esperar_sockets(BufferCodigo& buffer);
void emitir_w110n_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110n_pipe(BufferCodigo& buffer);
void simbolos_iat_tuberia(BufferCodigo& buffer);

}  // namespace zovezodid
