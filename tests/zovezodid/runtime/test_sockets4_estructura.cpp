// What each IPv4 socket emitter leaves in the code buffer: its routine
// labels in order and the symbols its code refers to, which the code
// generator binds for exactly these routines.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/zovezodid/runtime/emitido.h"
#include "zovezodid/runtime/sockets.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

namespace {

using zovezodid::prueba::Emitido;
using zovezodid::prueba::emitir;

}  // namespace

// A row pairs an emitter with the labels it should define and the symbols it should refer to. The
// labels are compared as a vector, so their order counts. The references are compared as a set, so
// repeated uses and their order do not.
TEST(EstructuraSockets4, EtiquetasYReferencias) {
  using Conjunto = std::set<std::string>;
  struct Caso {
    const char* emisor;
    // Emitters with the plain signature are stored directly. Those with further arguments are
    // wrapped in a lambda that fixes them, so the loop below can call both kinds alike.
    std::function<void(BufferCodigo&)> emitir;
    std::vector<std::string> etiquetas;
    Conjunto referencias;
  } casos[] = {
      {"emitir_w18a_sockets", [](BufferCodigo& b) { emitir_w18a_sockets(b, false); },
       {"w18a_abrir", "w18a_cerrar"},
       {"fatal", "socket_table", "socket_init", "iat_wsastartup", "iat_wsacleanup", "iat_wsasocket",
        "iat_closesocket", "iat_wsageterror", "w15b_cerrar"}},
      {"emitir_w18a_sockets superpuesto", [](BufferCodigo& b) { emitir_w18a_sockets(b, true); },
       {"w18a_abrir", "w18a_cerrar"},
       {"fatal", "socket_table", "socket_init", "iat_wsastartup", "iat_wsacleanup", "iat_wsasocket",
        "iat_closesocket", "iat_wsageterror", "w15b_cerrar"}},
      {"emitir_w18_direccion4",
       [](BufferCodigo& b) {
         // Both uses go into one buffer, so the expected row is the union of the two: two labels
         // in emission order, and both imports beside the shared fatal, socket_table and
         // iat_wsageterror.
         emitir_w18_direccion4(b, "w18b_conectar", "iat_connect");
         emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
       },
       {"w18b_conectar", "w18c_vincular"},
       {"fatal", "socket_table", "iat_connect", "iat_bind", "iat_wsageterror"}},
      {"emitir_w18d_escuchar", emitir_w18d_escuchar, {"w18d_escuchar"},
       {"fatal", "socket_table", "iat_listen", "iat_wsageterror"}},
      {"emitir_w19a_aceptar", emitir_w19a_aceptar, {"w19a_aceptar"},
       {"fatal", "socket_table", "iat_accept", "iat_wsageterror"}},
      {"emitir_w19b_enviar", emitir_w19b_enviar, {"w19b_enviar"},
       {"fatal", "socket_table", "iat_send", "iat_wsageterror"}},
      {"emitir_w19c_recibir", emitir_w19c_recibir, {"w19c_recibir"},
       {"fatal", "socket_table", "xh_alloc", "iat_recv", "iat_wsageterror", "iat_getpeername"}},
      {"emitir_w19d_enviar_a", emitir_w19d_enviar_a, {"w19d_enviar_a"},
       {"fatal", "socket_table", "iat_sendto", "iat_wsageterror"}},
      {"emitir_w110a_recibir_de", emitir_w110a_recibir_de, {"w110a_recibir_de"},
       {"fatal", "socket_table", "xh_alloc", "iat_recvfrom", "iat_wsageterror"}},
      {"emitir_w110b_puerto_local", emitir_w110b_puerto_local, {"w110b_puerto_local"},
       {"fatal", "socket_table", "iat_getsockname", "iat_wsageterror"}},
      {"emitir_w110b_tiempo_socket", emitir_w110b_tiempo_socket, {"w110b_tiempo_socket"},
       {"fatal", "socket_table", "iat_setsockopt", "iat_wsageterror"}},
  };
  for (const Caso& c : casos) {
    const Emitido e = emitir(c.emitir);
    // The emitter name is printed on a mismatch, because the loop would otherwise not tell which
    // row failed.
    EXPECT_EQ(e.etiquetas, c.etiquetas) << c.emisor;
    EXPECT_EQ(e.referencias, c.referencias) << c.emisor;
  }
}

// The address routine takes its label and import from its arguments only.
TEST(EstructuraSockets4, PlantillaDeDireccionSoloCambiaEtiquetaEImportacion) {
  // Separate buffers let the two expansions start from the same state. Equal length, part count
  // and bytes show that the chosen names leave no trace in the compared code. A change that made
  // one variant differ, such as an extra check for bind, fails here.
  BufferCodigo a = nuevo_buffer_codigo_disperso(), b = nuevo_buffer_codigo_disperso();
  emitir_w18_direccion4(a, "w18b_conectar", "iat_connect");
  emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
  EXPECT_EQ(a.posicion, b.posicion);
  EXPECT_EQ(a.partes.size(), b.partes.size());
  EXPECT_EQ(codigo_buffer(a), codigo_buffer(b));
}
