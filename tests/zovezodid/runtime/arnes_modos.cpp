#include "tests/zovezodid/runtime/arnes_modos.h"

#include "zovezodid/runtime/sockets_modos.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

namespace prueba_modos {

namespace {

prueba_sistema::OpcionesArnes opciones() {
  prueba_sistema::OpcionesArnes o;
  o.slots = {
      "iat_get",        "iat_filetype", "iat_lasterror",  "iat_wsageterror", "iat_wsapoll",      "iat_ioctlsocket",
      "iat_setsockopt", "iat_shutdown", "iat_getsockopt", "iat_peekpipe",    "iat_setpipestate",
  };
  o.sustitutos = {{"w19a_aceptar", 1}, {"w18a_cerrar", 1}, {"w18b_conectar", 3}};
  o.rutinas = [](BufferCodigo& b) {
    emitir_w110n_esperar_sockets(b);
    emitir_w110n_pipe(b);
    emitir_w110d_modo_no_bloqueante(b);
    emitir_w110n_modo_no_bloqueante(b);
    emitir_w110e_reutilizar_socket(b);
    emitir_w110f_cerrar_conexion(b);
    emitir_w110g_error_socket(b);
  };
  // The first two hold 256 eight-byte entries each, the last 256 single bytes.
  o.tablas = {{"fd_table", 2048}, {"socket_table", 2048}, {"socket_refused", 256}};
  o.contexto = true;
  return o;
}

}  // namespace

ArnesModos::ArnesModos() : NucleoArnes(opciones()) {
  // Both handlers read their field at call time, so a test can change it between calls or from
  // another handler.
  en("iat_lasterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  en("iat_wsageterror", [this](const Llamada&) { return uint64_t{ultimo_wsa}; });
}

uint64_t* ArnesModos::fd_table() const { return reinterpret_cast<uint64_t*>(direccion("fd_table")); }
uint64_t* ArnesModos::socket_table() const { return reinterpret_cast<uint64_t*>(direccion("socket_table")); }
uint8_t* ArnesModos::socket_refused() const { return reinterpret_cast<uint8_t*>(direccion("socket_refused")); }

}  // namespace prueba_modos
