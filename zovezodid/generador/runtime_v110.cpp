/*
 * Appends the runtime routines of the current driver behind the compiled functions, testing the
 * bits of one use mask to leave out what the module does not need. Files come first, then system,
 * processes and sockets, and the fixed symbols are bound last. The mask is only read here, so it
 * must be final, and the layout must have been made from the same mask.
 */
#include "zovezodid/generador/runtime_v110.h"

#include "zovezodid/generador/simbolos_v110.h"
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

namespace zovezodid {

namespace {

// The first seven emitters run for every module; only the later file routines depend on the mask.
void base_y_archivos(BufferCodigo& b, Usos f) {
  runtime_windows_base(b);
  runtime_heap(b);
  emitir_xio_windows(b);
  emitir_wsys_args(b);
  emitir_wsys_linea_ruta(b);
  emitir_w13_fs(b);
  emitir_w14a_rename(b);

  if (f & uso::estado) emitir_w14b_estado(b);
  if (f & uso::listar) emitir_w14c_listar(b);
  if (f & uso::permisos) {
    emitir_w110n_permisos_ruta(b);
    emitir_w110n_permisos_handle(b);
    // The permission routines bring import slots of their own, which plantar_simbolos_v110 does
    // not bind.
    simbolos_iat_permisos(b);
  }
  if (f & uso::descriptores) emitir_w15b_abrir(b);
  if (f & uso::lectura_escritura) emitir_w15c_leer(b);
  if (f & uso::posicionar) emitir_w15d_posicionar(b);
}

// Takes no mask: these routines go into every image, whether or not a native calls them.
void sistema(BufferCodigo& b) {
  emitir_w16a_tiempo(b);
  emitir_w16b_entorno(b);
  emitir_w16c_directorio(b);
  emitir_w16d_sistema(b);
  emitir_w17a_pid(b);
}

void procesos(BufferCodigo& b, Usos f) {
  if (f & uso::procesos) emitir_w17b_procesos(b);
  if (f & uso::tuberias) emitir_w17c_tuberia(b);
  if (f & uso::senales) {
    // Without child processes native 47 goes straight to w17d_senal.
    if (!(f & uso::procesos)) x64_etiqueta(b, "w110n_senal_hijo");
    // Must directly follow the label above: without uso::procesos, w110n_senal_hijo has to name
    // the first byte of this routine, so nothing may be emitted between them.
    emitir_w17d_senal(b);
    if (f & uso::procesos) emitir_w110n_senal_hijo(b);
  }
}

// The 1.10 socket routines after the IPv4 ones.
void sockets_110(BufferCodigo& b, Usos f) {
  if (f & uso::abrir6) emitir_w110h_abrir6(b);
  if (f & uso::vincular6) emitir_w110j_vincular6(b);
  if (f & uso::enviar6) emitir_w110k_enviar6(b);
  if (f & uso::recibir6) emitir_w110l_recibir6(b);
  if (f & uso::puerto6) emitir_w110m_puerto6(b);
  if (f & uso::conectar6) emitir_w110i_conectar6(b);
  if (f & uso::puerto_local) emitir_w110b_puerto_local(b);
  if (f & uso::tiempo_socket) emitir_w110b_tiempo_socket(b);
  if (f & uso::reutilizar_socket) emitir_w110e_reutilizar_socket(b);
  if (f & uso::shutdown) emitir_w110f_cerrar_conexion(b);
  if (f & uso::getsockopt) emitir_w110g_error_socket(b);
  // Both this block and the non-blocking one need the pipe routine and its import symbols. The
  // first to run emits them, and the test inside the second keeps them from being defined twice
  // when both uses are set.
  if (f & uso::espera_sockets) {
    emitir_w110n_esperar_sockets(b);
    emitir_w110n_pipe(b);
    simbolos_iat_tuberia(b);
  }
  if (f & uso::no_bloqueante) {
    emitir_w110d_modo_no_bloqueante(b);
    emitir_w110n_modo_no_bloqueante(b);
    if (!(f & uso::espera_sockets)) {
      emitir_w110n_pipe(b);
      simbolos_iat_tuberia(b);
    }
  }
}

// The IPv4 socket routines by use: all eight with the 1.10 tables, whose
// pre-scan brings every IPv4 use.
void sockets_ipv4(BufferCodigo& b, Usos f) {
  // One emitter serves connect and bind, given a different routine label and import slot.
  if (f & uso::connect) emitir_w18_direccion4(b, "w18b_conectar", "iat_connect");
  if (f & uso::bind) emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
  if (f & uso::listen) emitir_w18d_escuchar(b);
  if (f & uso::accept) emitir_w19a_aceptar(b);
  if (f & uso::send) emitir_w19b_enviar(b);
  if (f & uso::recv) emitir_w19c_recibir(b);
  if (f & uso::sendto) emitir_w19d_enviar_a(b);
  if (f & uso::recvfrom) emitir_w110a_recibir_de(b);
}

}  // namespace

void emitir_runtime_v110(BufferCodigo& b, Usos f, const pe::DisposicionV110& d) {
  base_y_archivos(b, f);
  sistema(b);
  procesos(b, f);
  // uso::sockets gates the whole group: without it the individual socket bits emit nothing, and
  // uso::sockets_110 is looked at only inside it.
  if (f & uso::sockets) {
    emitir_w18a_sockets(b, f & uso::tiempo_socket);
    sockets_ipv4(b, f);
    if (f & uso::sockets_110) sockets_110(b, f);
  }
  // Outside the socket test, since the symbols of files, system and processes are needed without
  // sockets too.
  plantar_simbolos_v110(b, d, f);
}

}  // namespace zovezodid
