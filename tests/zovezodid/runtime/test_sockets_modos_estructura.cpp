// What each socket-mode emitter leaves in the code buffer: its routine
// labels in order and the symbols its code refers to, which the code
// generator binds for these families; and the two fixed pipe slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/emitido.h"
#include "zovezodid/runtime/sockets_modos.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

namespace {

using zovezodid::prueba::Emitido;
using zovezodid::prueba::emitir;

}  // namespace

// Each row runs one emitter through emitir and compares what it left behind. The labels are a
// vector, so their order and any repeats count; the references are a set, so a symbol used several
// times is listed once and its place in the row is free. Both comparisons are exact: a routine
// that starts or stops using a symbol needs its row changed too. A routine's own label belongs
// among the references when the emitted code refers to it, as w110d_modo_no_bloqueante does in
// modo_d.
TEST(EstructuraSocketsModos, EtiquetasYReferencias) {
  const struct {
    const char* emisor;
    std::function<void(BufferCodigo&)> emitir;
    std::vector<std::string> etiquetas;
    std::set<std::string> referencias;
  } casos[] = {
      {"esperar", emitir_w110n_esperar_sockets, {"w110n_esperar_sockets"},
       {"fatal", "socket_table", "fd_table", "iat_get", "iat_filetype", "w110n_pipe_lectura", "iat_wsapoll",
        "xh_alloc", "iat_wsageterror"}},
      {"pipe", emitir_w110n_pipe, {"w110n_pipe_lectura", "w110n_pipe_modo"},
       {"iat_peekpipe", "iat_lasterror", "iat_setpipestate"}},
      {"modo_d", emitir_w110d_modo_no_bloqueante, {"w110d_modo_no_bloqueante", "w110d_aceptar"},
       {"fatal", "socket_table", "iat_ioctlsocket", "iat_wsageterror", "fd_table", "iat_get", "iat_filetype",
        "w19a_aceptar", "w110d_modo_no_bloqueante", "w18a_cerrar"}},
      {"modo_n", emitir_w110n_modo_no_bloqueante, {"w110n_modo_no_bloqueante"},
       {"w110d_modo_no_bloqueante", "fd_table", "iat_filetype", "w110n_pipe_modo"}},
      {"reutilizar", emitir_w110e_reutilizar_socket, {"w110e_reutilizar_socket"},
       {"fatal", "socket_table", "iat_setsockopt", "iat_wsageterror"}},
      {"cerrar_conexion", emitir_w110f_cerrar_conexion, {"w110f_cerrar_conexion"},
       {"fatal", "socket_table", "iat_shutdown", "iat_wsageterror"}},
      {"error", emitir_w110g_error_socket, {"w110g_error_socket", "w110g_connect_reset", "w110g_close_reset"},
       {"fatal", "socket_table", "iat_getsockopt", "socket_refused", "iat_wsageterror", "w18b_conectar",
        "w18a_cerrar"}},
  };
  for (const auto& c : casos) {
    const Emitido e = emitir(c.emitir);
    EXPECT_EQ(e.etiquetas, c.etiquetas) << c.emisor;
    EXPECT_EQ(e.referencias, c.referencias) << c.emisor;
    // front() and back() are undefined on an empty vector, so this check has to stop the test
    // before they run.
    ASSERT_FALSE(e.posiciones.empty()) << c.emisor;
    EXPECT_EQ(e.posiciones.front(), 0) << c.emisor;  // the first routine starts the block
    // Strictly greater, so the last label has at least one byte of code after it.
    EXPECT_GT(e.tamano, e.posiciones.back()) << c.emisor;
  }
}

// Binding the slots must only add names: the position stays at 0 and no patch is left pending.
TEST(EstructuraSocketsModos, SlotsDeLasFuncionesDeTuberia) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  simbolos_iat_tuberia(b);
  EXPECT_EQ(b.posicion, 0);
  EXPECT_TRUE(b.parches.empty());
  std::vector<std::pair<std::string, int64_t>> simbolos;
  for (const auto& cubeta : b.etiquetas) {
    for (const auto& [nombre, pos] : cubeta) simbolos.emplace_back(nombre, pos);
  }
  // The labels are gathered bucket by bucket, so sorting by name makes the comparison independent
  // of how they are spread.
  std::sort(simbolos.begin(), simbolos.end());
  // The two slots lie 8 bytes apart, at 0x400758 and 0x400760; an additional symbol would also
  // fail the comparison.
  const std::vector<std::pair<std::string, int64_t>> esperados = {{"iat_peekpipe", 0x400000 + 1880},
                                                                   {"iat_setpipestate", 0x400000 + 1888}};
  EXPECT_EQ(simbolos, esperados);
}
