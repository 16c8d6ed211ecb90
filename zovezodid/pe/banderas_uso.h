#pragma once

namespace zovezodid {

// Feature flags that the code generator hands to the image writer, in the
// order the image writer takes them. They choose the imports and the size of
// the arena; the generator keeps the implications between the socket flags.
struct BanderasUso {
  bool usa_procesos = false;
  bool arena_128 = false;
  bool usa_tuberias = false;
  bool usa_senales = false;
  bool usa_sockets = false;
  bool usa_connect = false;
  bool usa_bind = false;
  bool usa_listen = false;
  bool usa_accept = false;
  bool usa_send = false;
  bool usa_recv = false;
  bool usa_sendto = false;
  bool usa_recvfrom = false;
  bool usa_sockets_110 = false;
  bool usa_espera_sockets = false;
  bool usa_no_bloqueante = false;
  bool usa_shutdown = false;
  bool usa_getsockopt = false;
  bool usa_permisos_ruta = false;
};

}  // namespace zovezodid
