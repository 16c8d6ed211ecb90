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

#include "tests/zovezodid/runtime/emitido.h"
#include "zovezodid/runtime/procesos.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

TEST(EstructuraProcesos, EtiquetasYReferencias) {
  const prueba::CasoRutinas casos[] = {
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
  for (const prueba::CasoRutinas& c : casos) prueba::comprobar(c);
}
