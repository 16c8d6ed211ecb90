// What each IPv6 socket emitter leaves in the code buffer: its one routine
// label, and exactly the symbols its code refers to, which the code
// generator binds when the native is used.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zovezodid/runtime/sockets6.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

// Runs each IPv6 emitter alone on a new buffer, then compares the label and the patches it left
// with a table of expected names. The patches name everything the routine needs from outside: the
// shared runtime labels and the Winsock imports. A routine that starts or stops using a symbol
// must have its row here changed too.
TEST(EstructuraSockets6, EtiquetaYReferencias) {
  using Conjunto = std::set<std::string>;
  struct Caso {
    const char* etiqueta;
    std::function<void(BufferCodigo&)> emitir;
    Conjunto referencias;
  } casos[] = {
      {"w110h_abrir6", emitir_w110h_abrir6,
       {"fatal", "socket_table", "socket_init", "iat_wsastartup", "iat_wsacleanup", "iat_wsasocket",
        "iat_setsockopt", "iat_wsageterror", "iat_closesocket"}},
      {"w110i_conectar6", emitir_w110i_conectar6,
       {"fatal", "socket_table", "socket_refused", "iat_connect", "iat_wsageterror"}},
      {"w110j_vincular6", emitir_w110j_vincular6, {"fatal", "socket_table", "iat_bind", "iat_wsageterror"}},
      {"w110k_enviar6", emitir_w110k_enviar6, {"fatal", "socket_table", "iat_sendto", "iat_wsageterror"}},
      {"w110l_recibir6", emitir_w110l_recibir6,
       {"fatal", "socket_table", "xh_alloc", "iat_recvfrom", "iat_wsageterror"}},
      {"w110m_puerto6", emitir_w110m_puerto6, {"fatal", "socket_table", "iat_getsockname", "iat_wsageterror"}},
  };
  for (const Caso& c : casos) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    c.emitir(b);
    // The labels lie spread over buckets, so they are gathered into one list. Position 0 puts the
    // routine's entry at the very start of its code.
    std::vector<std::pair<std::string, int64_t>> etiquetas;
    for (const auto& cubeta : b.etiquetas) {
      for (const auto& [nombre, pos] : cubeta) etiquetas.emplace_back(nombre, pos);
    }
    EXPECT_EQ(etiquetas, (std::vector<std::pair<std::string, int64_t>>{{c.etiqueta, 0}})) << c.etiqueta;
    // A set, because a routine may refer to one label, such as fatal, from several places.
    Conjunto referencias;
    for (const ParcheRel32& p : b.parches) referencias.insert(p.etiqueta);
    EXPECT_EQ(referencias, c.referencias) << c.etiqueta;
    EXPECT_TRUE(b.lista_datos.empty()) << c.etiqueta;
  }
}
