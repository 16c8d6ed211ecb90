#include "zovezodid/generador/banderas_v110.h"

#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/fallar_backend.h"

namespace zovezodid {

namespace {

using Bandera = bool BanderasV110::*;

// The flag of each use of the native table.
struct UsoBandera {
  Usos uso;
  Bandera bandera;
};

constexpr UsoBandera kPreexploracion[] = {
    {uso::sockets, &BanderasV110::usa_sockets},
    {uso::connect, &BanderasV110::usa_connect},
    {uso::bind, &BanderasV110::usa_bind},
    {uso::listen, &BanderasV110::usa_listen},
    {uso::accept, &BanderasV110::usa_accept},
    {uso::send, &BanderasV110::usa_send},
    {uso::recv, &BanderasV110::usa_recv},
    {uso::sendto, &BanderasV110::usa_sendto},
    {uso::recvfrom, &BanderasV110::usa_recvfrom},
    {uso::puerto_local, &BanderasV110::usa_puerto_local},
    {uso::tiempo_socket, &BanderasV110::usa_tiempo_socket},
    {uso::espera_sockets, &BanderasV110::usa_espera_sockets},
    {uso::no_bloqueante, &BanderasV110::usa_no_bloqueante},
    {uso::reutilizar_socket, &BanderasV110::usa_reutilizar_socket},
    {uso::shutdown, &BanderasV110::usa_shutdown},
    {uso::getsockopt, &BanderasV110::usa_getsockopt},
    {uso::abrir6, &BanderasV110::usa_abrir6},
    {uso::conectar6, &BanderasV110::usa_conectar6},
    {uso::vincular6, &BanderasV110::usa_vincular6},
    {uso::enviar6, &BanderasV110::usa_enviar6},
    {uso::recibir6, &BanderasV110::usa_recibir6},
    {uso::puerto6, &BanderasV110::usa_puerto6},
    {uso::sockets_110, &BanderasV110::usa_sockets_110},
};

constexpr UsoBandera kEmision[] = {
    {uso::estado, &BanderasV110::usa_estado},
    {uso::listar, &BanderasV110::usa_listar},
    {uso::permisos, &BanderasV110::usa_permisos_ruta},
    {uso::descriptores, &BanderasV110::usa_descriptores},
    {uso::lectura_escritura, &BanderasV110::usa_lectura_escritura},
    {uso::posicionar, &BanderasV110::usa_posicionar},
    {uso::procesos, &BanderasV110::usa_procesos},
    {uso::tuberias, &BanderasV110::usa_tuberias},
    {uso::senales, &BanderasV110::usa_senales},
};

// The 1.10 socket tables bring every IPv4 socket routine.
constexpr Usos kSockets4 =
    uso::connect | uso::bind | uso::listen | uso::accept | uso::send | uso::recv | uso::sendto | uso::recvfrom;

}  // namespace

BanderasV110 preexplorar_nativas(const ModuloPcode& modulo) {
  Usos usos = 0;
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip) {
    const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
    if (ins.opcode != CALL_NATIVE) continue;
    if (ins.a >= NUM_NATIVAS) fallar_backend("Windows 1.10M: primitiva no soportada");
    usos |= tabla_nativas[ins.a].usos;
  }
  if (usos & uso::sockets_110) usos |= kSockets4;
  BanderasV110 f;
  for (const UsoBandera& u : kPreexploracion)
    if (usos & u.uso) f.*u.bandera = true;
  f.usa_descriptores = f.usa_sockets_110;
  return f;
}

bool tiene_uso(const BanderasV110& banderas, Usos usos) {
  for (const UsoBandera& u : kPreexploracion)
    if ((usos & u.uso) && banderas.*u.bandera) return true;
  return false;
}

void marcar_emision(BanderasV110& banderas, Usos usos) {
  for (const UsoBandera& u : kEmision)
    if (usos & u.uso) banderas.*u.bandera = true;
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
