#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// IPv4 and IPv6 sockets, readiness, modes, options and errors.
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
void emitir_w110d_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110e_reutilizar_socket(BufferCodigo& buffer);
void emitir_w110f_cerrar_conexion(BufferCodigo& buffer);
void emitir_w110g_error_socket(BufferCodigo& buffer);
void emitir_w110h_abrir6(BufferCodigo& buffer);
void emitir_w110i_conectar6(BufferCodigo& buffer);
void emitir_w110j_vincular6(BufferCodigo& buffer);
void emitir_w110k_enviar6(BufferCodigo& buffer);
void emitir_w110l_recibir6(BufferCodigo& buffer);
void emitir_w110m_puerto6(BufferCodigo& buffer);
void emitir_w110n_esperar_sockets(BufferCodigo& buffer);
void emitir_w110n_modo_no_bloqueante(BufferCodigo& buffer);
void emitir_w110n_pipe(BufferCodigo& buffer);
void simbolos_iat_tuberia(BufferCodigo& buffer);

}  // namespace zovezodid
