#include "zovezodid/generador/runtime_v110.h"

#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/runtime/procesos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/runtime/sockets.h"
#include "zovezodid/runtime/sockets6.h"
#include "zovezodid/runtime/sockets_modos.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

// .idata offset of the WS2_32.dll table without the 1.10 socket tables.
constexpr int64_t kWs2Base = kIatWs2;

// WS2_32.dll slots.
constexpr int kWsaStartup = static_cast<int>(slot_iat("iat_wsastartup"));
constexpr int kWsaCleanup = static_cast<int>(slot_iat("iat_wsacleanup"));
constexpr int kConnect = static_cast<int>(slot_iat("iat_connect"));
constexpr int kBind = static_cast<int>(slot_iat("iat_bind"));
constexpr int kListen = static_cast<int>(slot_iat("iat_listen"));
constexpr int kAccept = static_cast<int>(slot_iat("iat_accept"));
constexpr int kSend = static_cast<int>(slot_iat("iat_send"));
constexpr int kRecv = static_cast<int>(slot_iat("iat_recv"));
constexpr int kGetPeerName = static_cast<int>(slot_iat("iat_getpeername"));
constexpr int kSendTo = static_cast<int>(slot_iat("iat_sendto"));
constexpr int kRecvFrom = static_cast<int>(slot_iat("iat_recvfrom"));
constexpr int kSetSockOpt = static_cast<int>(slot_iat("iat_setsockopt"));
constexpr int kWsaPoll = static_cast<int>(slot_iat("iat_wsapoll"));
constexpr int kIoctlSocket = static_cast<int>(slot_iat("iat_ioctlsocket"));
constexpr int kShutdown = static_cast<int>(slot_iat("iat_shutdown"));
constexpr int kGetSockOpt = static_cast<int>(slot_iat("iat_getsockopt"));

void base_y_archivos(BufferCodigo& b, Usos f, int64_t e) {
  runtime_windows_base(b);
  runtime_heap(b);
  emitir_xio_windows(b);
  emitir_wsys_args(b);
  emitir_wsys_linea_ruta(b);
  emitir_w13_fs(b);
  emitir_w14a_rename(b);
  plantar_kernel32(b, 0, 19);
  plantar_heap(b, e);

  if (f & uso::estado) emitir_w14b_estado(b);
  if (f & uso::listar) emitir_w14c_listar(b);
  if (f & uso::permisos) {
    emitir_w110n_permisos_ruta(b);
    emitir_w110n_permisos_handle(b);
    simbolos_iat_permisos(b);
  }
  if (f & uso::descriptores) emitir_w15b_abrir(b);
  if (f & uso::lectura_escritura) emitir_w15c_leer(b);
  if (f & uso::posicionar) emitir_w15d_posicionar(b);
}

void sistema(BufferCodigo& b, int64_t e) {
  emitir_w16a_tiempo(b);
  emitir_w16b_entorno(b);
  emitir_w16c_directorio(b);
  emitir_w16d_sistema(b);
  emitir_w17a_pid(b);
  plantar_fd_table(b, e);
  plantar_kernel32(b, 20, 30);
  plantar_iat_argv(b);
  plantar_kernel32(b, 31, 35);
  plantar_iat_rtlversion(b);
  plantar_kernel32(b, 36, 36);
  plantar_iat_ppid(b);
}

void procesos(BufferCodigo& b, Usos f, int64_t e) {
  if (f & uso::procesos) {
    emitir_w17b_procesos(b);
    plantar_proc_table(b, e);
    plantar_kernel32_procesos(b, 0, 6);
  }
  if (f & uso::tuberias) {
    emitir_w17c_tuberia(b);
    plantar_kernel32_procesos(b, 7, 7);
  }
  if (f & uso::senales) {
    // Without child processes native 47 goes straight to w17d_senal.
    if (!(f & uso::procesos)) x64_etiqueta(b, "w110n_senal_hijo");
    emitir_w17d_senal(b);
    if (f & uso::procesos) emitir_w110n_senal_hijo(b);
    plantar_kernel32_procesos(b, 8, 9);
  }
}

void sockets_110(BufferCodigo& b, Usos f, int64_t e) {
  const int64_t t = pe_iat_sockets(true);
  emitir_w18_direccion4(b, "w18b_conectar", "iat_connect");
  emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
  emitir_w18d_escuchar(b);
  emitir_w19a_aceptar(b);
  emitir_w19b_enviar(b);
  emitir_w19c_recibir(b);
  emitir_w19d_enviar_a(b);
  emitir_w110a_recibir_de(b);
  if (f & uso::abrir6) emitir_w110h_abrir6(b);
  if (f & uso::vincular6) emitir_w110j_vincular6(b);
  if (f & uso::enviar6) emitir_w110k_enviar6(b);
  if (f & uso::recibir6) emitir_w110l_recibir6(b);
  if (f & uso::puerto6) emitir_w110m_puerto6(b);
  if (f & uso::conectar6) {
    emitir_w110i_conectar6(b);
    plantar_socket_refused(b, e);
  }
  if (f & uso::puerto_local) emitir_w110b_puerto_local(b);
  if (f & uso::tiempo_socket) emitir_w110b_tiempo_socket(b);
  if (f & uso::reutilizar_socket) emitir_w110e_reutilizar_socket(b);
  if (f & uso::shutdown) {
    emitir_w110f_cerrar_conexion(b);
    plantar_ws2(b, t, kShutdown);
  }
  if (f & uso::getsockopt) {
    emitir_w110g_error_socket(b);
    plantar_ws2(b, t, kGetSockOpt);
    plantar_socket_refused(b, e);
  }
  if (f & uso::espera_sockets) {
    emitir_w110n_esperar_sockets(b);
    emitir_w110n_pipe(b);
    simbolos_iat_tuberia(b);
    plantar_ws2(b, t, kWsaPoll);
  }
  if (f & uso::no_bloqueante) {
    emitir_w110d_modo_no_bloqueante(b);
    emitir_w110n_modo_no_bloqueante(b);
    if (!(f & uso::espera_sockets)) {
      emitir_w110n_pipe(b);
      simbolos_iat_tuberia(b);
    }
    plantar_ws2(b, t, kIoctlSocket);
  }
  for (int i = kWsaStartup; i <= kSetSockOpt; ++i) plantar_ws2(b, t, i);
}

void sockets_ipv4(BufferCodigo& b, Usos f) {
  for (int i = kWsaStartup; i <= kWsaCleanup; ++i) plantar_ws2(b, kWs2Base, i);
  if (f & uso::connect) {
    emitir_w18_direccion4(b, "w18b_conectar", "iat_connect");
    plantar_ws2(b, kWs2Base, kConnect);
  }
  if (f & uso::bind) {
    emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
    plantar_ws2(b, kWs2Base, kBind);
  }
  if (f & uso::listen) {
    emitir_w18d_escuchar(b);
    plantar_ws2(b, kWs2Base, kListen);
  }
  if (f & uso::accept) {
    emitir_w19a_aceptar(b);
    plantar_ws2(b, kWs2Base, kAccept);
  }
  if (f & uso::send) {
    emitir_w19b_enviar(b);
    plantar_ws2(b, kWs2Base, kSend);
  }
  if (f & uso::recv) {
    emitir_w19c_recibir(b);
    plantar_ws2(b, kWs2Base, kRecv);
    plantar_ws2(b, kWs2Base, kGetPeerName);
  }
  if (f & uso::sendto) {
    emitir_w19d_enviar_a(b);
    plantar_ws2(b, kWs2Base, kSendTo);
  }
  if (f & uso::recvfrom) {
    emitir_w110a_recibir_de(b);
    plantar_ws2(b, kWs2Base, kRecvFrom);
  }
}

}  // namespace

void emitir_runtime_v110(BufferCodigo& b, Usos f, int64_t e) {
  base_y_archivos(b, f, e);
  sistema(b, e);
  procesos(b, f, e);
  if (f & uso::sockets) {
    emitir_w18a_sockets(b, f & uso::tiempo_socket);
    plantar_socket_table(b, e);
    if (f & uso::sockets_110) {
      sockets_110(b, f, e);
    } else {
      sockets_ipv4(b, f);
    }
  }
}

}  // namespace zovezodid
