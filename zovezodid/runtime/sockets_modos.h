#pragma once

namespace zovezodid {

struct BufferCodigo;

// Socket readiness, non-blocking modes, reuse, shutdown, pending errors and
// pipes. Routines with stacked arguments:
//   w110n_esperar_sockets (descriptors, events, timeout)  native 59
//   w110n_modo_no_bloqueante (descriptor, on)              native 60, pipes from 3 on
//   w110d_modo_no_bloqueante (descriptor, on)              sockets and every other descriptor
//   w110d_aceptar (socket)                                 native 52 with native 60
//   w110e_reutilizar_socket (socket, on)                   native 61
//   w110f_cerrar_conexion (socket, how)                    native 62
//   w110g_error_socket (socket)                            native 63
//   w110g_connect_reset (socket, address, port)            native 49 with native 63
//   w110g_close_reset (number)                             native 30 with native 63
// Register routines shared by natives 59 and 60:
//   w110n_pipe_lectura: rcx = pipe handle; rax = 1 bytes waiting, 0 none,
//     16 writer gone, 32 invalid handle, or a negative code.
//   w110n_pipe_modo: rcx = pipe handle, edx = 1 no wait or 0 wait; rax = 0
//     or a negative code.
void emitir_w110d_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110e_reutilizar_socket(BufferCodigo& buffer);
void emitir_w110f_cerrar_conexion(BufferCodigo& buffer);
void emitir_w110g_error_socket(BufferCodigo& buffer);
void emitir_w110n_esperar_sockets(BufferCodigo& buffer);
void emitir_w110n_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110n_pipe(BufferCodigo& buffer);
void simbolos_iat_tuberia(BufferCodigo& buffer);

}  // namespace zovezodid
