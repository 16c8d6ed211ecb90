// What the emitters of child processes, pipes and signals leave in the code
// buffer: their routine labels in order and the symbols their code refers
// to, which the code generator binds for every program that carries them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zovezodid/runtime/procesos.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

// Runs four emitters one at a time, each into its own sparse buffer, and compares what the buffer
// then holds with the row of the table. Labels are compared as a sequence ordered by position,
// with the first one at offset 0. References are gathered into a set, so a symbol counts once
// however often the code uses it, and both a missing and an additional name fail. A call to
// another routine counts as well: the child signal emitter must refer to w17d_senal.
TEST(EstructuraProcesos, EtiquetasYReferencias) {
  struct Caso {
    const char* emisor;
    std::function<void(BufferCodigo&)> emitir;
    std::vector<std::string> etiquetas;
    std::set<std::string> referencias;
  } casos[] = {
      {"emitir_w17b_procesos", emitir_w17b_procesos, {"w17b_iniciar17", "w17b_esperar17"},
       {"fatal", "fd_table", "proc_table", "path_scratch", "iat_utf", "iat_get", "iat_duplicate", "iat_attrinit",
        "iat_attrupdate", "iat_attrdelete", "iat_createproc", "iat_waitproc", "iat_exitcode", "iat_close",
        "iat_lasterror"}},
      {"emitir_w17c_tuberia", emitir_w17c_tuberia, {"w17c_tuberia"},
       {"fd_table", "xh_alloc", "iat_pipe", "iat_lasterror"}},
      {"emitir_w17d_senal", emitir_w17d_senal, {"w17d_senal"},
       {"fatal", "iat_openproc", "iat_terminateproc", "iat_close", "iat_lasterror"}},
      {"emitir_w110n_senal_hijo", emitir_w110n_senal_hijo, {"w110n_senal_hijo"},
       {"proc_table", "w17d_senal", "iat_terminateproc", "iat_lasterror"}},
  };
  for (const Caso& c : casos) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    c.emitir(b);
    std::vector<std::pair<int64_t, std::string>> etiquetas;
    // The buckets do not give the labels in code order, so each one is stored with its position
    // first and the sort then orders by offset.
    for (const auto& cubeta : b.etiquetas) {
      for (const auto& [nombre, pos] : cubeta) etiquetas.emplace_back(pos, nombre);
    }
    std::sort(etiquetas.begin(), etiquetas.end());
    std::vector<std::string> nombres;
    for (const auto& [pos, nombre] : etiquetas) nombres.push_back(nombre);
    EXPECT_EQ(nombres, c.etiquetas) << c.emisor;
    // front() on an empty vector is undefined, so this must end the test before the next check.
    ASSERT_FALSE(etiquetas.empty()) << c.emisor;
    EXPECT_EQ(etiquetas.front().first, 0) << c.emisor;
    std::set<std::string> referencias;
    for (const ParcheRel32& p : b.parches) referencias.insert(p.etiqueta);
    EXPECT_EQ(referencias, c.referencias) << c.emisor;
    EXPECT_EQ(b.lista_datos.size(), 0u) << c.emisor << ": no literal-pool records";
  }
}
