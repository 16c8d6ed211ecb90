#include "zovezodid/generador/banderas_v110.h"

#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/x64/fallar_backend.h"

namespace zovezodid {

BanderasV110 preexplorar_nativas(const ModuloPcode& modulo) {
  BanderasV110 f;
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip) {
    const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
    if (ins.opcode != CALL_NATIVE) continue;
    const uint32_t a = ins.a;
    if (a >= 70) fallar_backend("Windows 1.10M: primitiva no soportada");
    if (a == 69) f.usa_puerto6 = true;
    if (a == 68) f.usa_recibir6 = true;
    if (a == 67) f.usa_enviar6 = true;
    if (a == 66) f.usa_vincular6 = true;
    if (a == 65) f.usa_conectar6 = true;
    if (a == 64) f.usa_abrir6 = true;
    if (a == 63) f.usa_getsockopt = true;
    if (a == 62) f.usa_shutdown = true;
    if (a == 61) f.usa_reutilizar_socket = true;
    if (a == 60) f.usa_no_bloqueante = true;
    if (a == 59) f.usa_espera_sockets = true;
    if (a >= 48) f.usa_sockets = true;
    if (a == 49) f.usa_connect = true;
    if (a == 50) f.usa_bind = true;
    if (a == 51) f.usa_listen = true;
    if (a == 52) f.usa_accept = true;
    if (a == 53) f.usa_send = true;
    if (a == 54) f.usa_recv = true;
    if (a == 55) f.usa_sendto = f.usa_recv = true;
    if (a == 56) f.usa_recvfrom = f.usa_sendto = f.usa_recv = true;
    if (a == 57) f.usa_puerto_local = true;
    if (a == 58) f.usa_tiempo_socket = true;
  }
  f.usa_sockets_110 = f.usa_puerto_local || f.usa_tiempo_socket || f.usa_espera_sockets ||
                      f.usa_no_bloqueante || f.usa_reutilizar_socket || f.usa_shutdown ||
                      f.usa_getsockopt || f.usa_abrir6 || f.usa_conectar6 || f.usa_vincular6 ||
                      f.usa_enviar6 || f.usa_recibir6 || f.usa_puerto6;
  if (f.usa_sockets_110) {
    f.usa_connect = f.usa_bind = f.usa_listen = f.usa_accept = true;
    f.usa_send = f.usa_recv = f.usa_sendto = f.usa_recvfrom = true;
  }
  f.usa_descriptores = f.usa_sockets_110;
  return f;
}

BanderasUso banderas_uso(const BanderasV110& f, bool arena_128) {
  BanderasUso u;
  u.usa_procesos = f.usa_procesos;
  u.arena_128 = arena_128;
  u.usa_tuberias = f.usa_tuberias;
  u.usa_senales = f.usa_senales;
  u.usa_sockets = f.usa_sockets;
  u.usa_connect = f.usa_connect;
  u.usa_bind = f.usa_bind;
  u.usa_listen = f.usa_listen;
  u.usa_accept = f.usa_accept;
  u.usa_send = f.usa_send;
  u.usa_recv = f.usa_recv;
  u.usa_sendto = f.usa_sendto;
  u.usa_recvfrom = f.usa_recvfrom;
  u.usa_sockets_110 = f.usa_sockets_110;
  u.usa_espera_sockets = f.usa_espera_sockets;
  u.usa_no_bloqueante = f.usa_no_bloqueante;
  u.usa_shutdown = f.usa_shutdown;
  u.usa_getsockopt = f.usa_getsockopt;
  u.usa_permisos_ruta = f.usa_permisos_ruta;
  return u;
}

}  // namespace zovezodid
