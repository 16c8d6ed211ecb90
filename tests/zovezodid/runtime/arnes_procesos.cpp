/*
 * Sets up the harness core for the child-process, pipe and signal routines, with their import
 * slots and three zeroed tables. The base constructor assembles everything from the options, and
 * three default handlers follow, which a test may replace through en. The accessors return
 * pointers into the assembled block, valid only while the harness lives.
 */
#include "tests/zovezodid/runtime/arnes_procesos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zovezodid/runtime/procesos.h"

using namespace zovezodid;

namespace prueba_sistema {

namespace {

OpcionesArnes opciones() {
  OpcionesArnes o;
  o.slots = {
      "iat_get",       "iat_utf",        "iat_close",      "iat_lasterror", "iat_duplicate",
      "iat_attrinit",  "iat_attrupdate", "iat_attrdelete", "iat_createproc", "iat_waitproc",
      "iat_exitcode",  "iat_pipe",       "iat_openproc",   "iat_terminateproc",
  };
  o.rutinas = [](BufferCodigo& b) {
    emitir_w17b_procesos(b);
    emitir_w17c_tuberia(b);
    emitir_w17d_senal(b);
    emitir_w110n_senal_hijo(b);
  };
  o.tablas = {{"path_scratch", 8192}, {"fd_table", 2048}, {"proc_table", 4096}};
  o.contexto = true;
  return o;
}

}  // namespace

ArnesProcesos::ArnesProcesos() : NucleoArnes(opciones()) {
  en("iat_lasterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  // Only the low 32 bits carry the argument: -10 gives 0x100, -11 gives 0x101 and -12 gives 0x102.
  en("iat_get", [](const Llamada& c) { return uint64_t{0x100} + static_cast<uint64_t>(-10 - static_cast<int32_t>(c.a[0])); });
  en("iat_utf", [](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 65001u);
    EXPECT_EQ(c.a[1], 8u);
    // One unit less than the 4096 that path_scratch holds, which leaves room for a closing zero;
    // this handler writes none.
    EXPECT_EQ(static_cast<uint32_t>(c.a[5]), 4095u);
    EXPECT_NE(static_cast<uint32_t>(c.a[3]), 0u);
    const std::u16string w =
        utf16(std::string_view(reinterpret_cast<const char*>(c.a[2]), static_cast<uint32_t>(c.a[3])));
    if (w.size() > static_cast<uint32_t>(c.a[5])) return 0;
    std::memcpy(reinterpret_cast<void*>(c.a[4]), w.data(), 2 * w.size());
    return w.size();
  });
}

char16_t* ArnesProcesos::path_scratch() const { return reinterpret_cast<char16_t*>(direccion("path_scratch")); }
uint64_t* ArnesProcesos::fd_table() const { return reinterpret_cast<uint64_t*>(direccion("fd_table")); }
uint64_t* ArnesProcesos::proc_table() const { return reinterpret_cast<uint64_t*>(direccion("proc_table")); }

}  // namespace prueba_sistema
