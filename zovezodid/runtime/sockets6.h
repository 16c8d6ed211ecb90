/*
 * Declares the emitters of the IPv6 socket routines; each one appends the code of its routine to
 * the buffer.
 */
#pragma once

namespace zovezodid {

struct BufferCodigo;

// IPv6 sockets.
void emitir_w110h_abrir6(BufferCodigo& buffer);
void emitir_w110i_conectar6(BufferCodigo& buffer);
void emitir_w110j_vincular6(BufferCodigo& buffer);
void emitir_w110k_enviar6(BufferCodigo& buffer);
void emitir_w110l_recibir6(BufferCodigo& buffer);
void emitir_w110m_puerto6(BufferCodigo& buffer);

}  // namespace zovezodid
