// What the descriptor emitters leave in the code buffer: their routine
// labels in order and the symbols their code refers to, which the code
// generator binds for every program that carries them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

// Runs each emitter alone on a fresh buffer, so labels and references found there can only come
// from that emitter. Adding a routine or a call to another symbol in an emitter requires updating
// its row here.
TEST(EstructuraDescriptores, EtiquetasYReferencias) {
  struct Caso {
    const char* emisor;
    std::function<void(BufferCodigo&)> emitir;
    std::vector<std::string> etiquetas;
    // A set, because one symbol may be patched at several places; only which names occur is
    // compared, not how often.
    std::set<std::string> referencias;
  } casos[] = {
      {"emitir_w15b_abrir", emitir_w15b_abrir, {"w15b_abrir", "w15b_cerrar"},
       {"fatal", "path_scratch", "iat_utf", "fd_table", "iat_open", "iat_filetype", "iat_close", "iat_get",
        "iat_lasterror"}},
      {"emitir_w15c_leer", emitir_w15c_leer, {"w15c_leer", "w15c_escribir"},
       {"fatal", "fd_table", "iat_get", "xh_alloc", "iat_read", "iat_write", "iat_lasterror"}},
      {"emitir_w15d_posicionar", emitir_w15d_posicionar, {"w15d_posicionar", "w15d_sincronizar"},
       {"fatal", "fd_table", "iat_get", "iat_filetype", "iat_seek", "iat_flush", "iat_lasterror"}},
  };
  for (const Caso& c : casos) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    c.emitir(b);
    std::vector<std::pair<int64_t, std::string>> etiquetas;
    // Labels are stored in buckets, whose order says nothing about the code. Putting the position
    // first in each pair lets the sort recover the order of emission.
    for (const auto& cubeta : b.etiquetas) {
      for (const auto& [nombre, pos] : cubeta) etiquetas.emplace_back(pos, nombre);
    }
    std::sort(etiquetas.begin(), etiquetas.end());
    std::vector<std::string> nombres;
    for (const auto& [pos, nombre] : etiquetas) nombres.push_back(nombre);
    EXPECT_EQ(nombres, c.etiquetas) << c.emisor;
    // Guards the front() call below; on failure it leaves the whole test, so later emitters go
    // unchecked.
    ASSERT_FALSE(etiquetas.empty()) << c.emisor;
    // The first routine must start at offset 0, with no code emitted ahead of its label.
    EXPECT_EQ(etiquetas.front().first, 0) << c.emisor;
    std::set<std::string> referencias;
    for (const ParcheRel32& p : b.parches) referencias.insert(p.etiqueta);
    EXPECT_EQ(referencias, c.referencias) << c.emisor;
    EXPECT_EQ(b.lista_datos.size(), 0u) << c.emisor << ": no literal-pool records";
  }
}
