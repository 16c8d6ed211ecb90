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

#include "tests/zovezodid/runtime/emitido.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

TEST(EstructuraDescriptores, EtiquetasYReferencias) {
  const prueba::CasoRutinas casos[] = {
      {"emitir_w15b_abrir", emitir_w15b_abrir, {"w15b_abrir", "w15b_cerrar"},
       {"fatal", "path_scratch", "iat_utf", "fd_table", "iat_open", "iat_filetype", "iat_close", "iat_get",
        "iat_lasterror"}},
      {"emitir_w15c_leer", emitir_w15c_leer, {"w15c_leer", "w15c_escribir"},
       {"fatal", "fd_table", "iat_get", "xh_alloc", "iat_read", "iat_write", "iat_lasterror"}},
      {"emitir_w15d_posicionar", emitir_w15d_posicionar, {"w15d_posicionar", "w15d_sincronizar"},
       {"fatal", "fd_table", "iat_get", "iat_filetype", "iat_seek", "iat_flush", "iat_lasterror"}},
  };
  for (const prueba::CasoRutinas& c : casos) prueba::comprobar(c);
}
