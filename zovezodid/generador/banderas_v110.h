#pragma once

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/tabla_nativas.h"

namespace zovezodid {

// What one translation knows of the natives a module calls. The first group
// is fixed by the pre-scan before any code is emitted; the second is set
// while CALL_NATIVE instructions are translated.
struct BanderasV110 {
  // Pre-scan.
  bool usa_sockets = false;
  bool usa_connect = false;
  bool usa_bind = false;
  bool usa_listen = false;
  bool usa_accept = false;
  bool usa_send = false;
  bool usa_recv = false;
  bool usa_sendto = false;
  bool usa_recvfrom = false;
  bool usa_puerto_local = false;
  bool usa_tiempo_socket = false;
  bool usa_espera_sockets = false;
  bool usa_no_bloqueante = false;
  bool usa_reutilizar_socket = false;
  bool usa_shutdown = false;
  bool usa_getsockopt = false;
  bool usa_abrir6 = false;
  bool usa_conectar6 = false;
  bool usa_vincular6 = false;
  bool usa_enviar6 = false;
  bool usa_recibir6 = false;
  bool usa_puerto6 = false;
  bool usa_sockets_110 = false;

  // Emission.
  bool usa_estado = false;
  bool usa_listar = false;
  bool usa_permisos_ruta = false;
  bool usa_descriptores = false;
  bool usa_lectura_escritura = false;
  bool usa_posicionar = false;
  bool usa_procesos = false;
  bool usa_tuberias = false;
  bool usa_senales = false;
};

// Scans every CALL_NATIVE of the module as loaded and sets the socket flags
// that the uses of its natives name;
// the first native of 70 or above (in index order) fails with
// "Windows 1.10M: primitiva no soportada". The emission flags take their
// starting values (all falso but usa_descriptores, which starts as
// usa_sockets_110).
BanderasV110 preexplorar_nativas(const ModuloPcode& modulo);

// Some pre-scan flag that `usos` names holds.
bool tiene_uso(const BanderasV110& banderas, Usos usos);

// Sets the emission flags that `usos` (a native's, from the native table)
// names.
void marcar_emision(BanderasV110& banderas, Usos usos);

// The 19 flags the image writer takes.
BanderasUso banderas_uso(const BanderasV110& banderas, bool arena_128);

}  // namespace zovezodid
