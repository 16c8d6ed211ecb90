#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// IPv4 sockets: open, close, connect, bind, listen, accept, send, receive,
// local port and time-out.
void emitir_w18a_sockets(BufferCodigo& buffer, bool superpuesto);
void emitir_w18_direccion4(BufferCodigo& buffer, std::string_view etiqueta, std::string_view simbolo_iat);
void emitir_w18d_escuchar(BufferCodigo& buffer);
void emitir_w19a_aceptar(BufferCodigo& buffer);
void emitir_w19b_enviar(BufferCodigo& buffer);
void emitir_w19c_recibir(BufferCodigo& buffer);
void emitir_w19d_enviar_a(BufferCodigo& buffer);
void emitir_w110a_recibir_de(BufferCodigo& buffer);
void emitir_w110b_puerto_local(BufferCodigo& buffer);
void emitir_w110b_tiempo_socket(BufferCodigo& buffer);

}  // namespace zovezodid
