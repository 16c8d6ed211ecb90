// What each system-native emitter leaves in the code buffer: its routine
// labels in order, and the symbols its code refers to, which the code
// generator must bind for exactly these families.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/emitido.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;

namespace {

using zovezodid::prueba::Emitido;
using zovezodid::prueba::emitir;
using Conjunto = std::set<std::string>;

}  // namespace

TEST(EstructuraSistema, EtiquetasYReferencias) {
  struct Caso {
    const char* emisor;
    std::function<void(BufferCodigo&)> emitir;
    std::vector<std::string> etiquetas;
    // A set, so several references to one symbol count once; the labels are a vector because their
    // order matters. A symbol may be in both, as w16a_monotonico is: its own family refers to it.
    Conjunto referencias;
  } casos[] = {
      {"emitir_w13_fs", emitir_w13_fs, {"w13_fs:22", "w13_fs:23", "w13_fs:24"},
       {"fatal", "path_scratch", "iat_utf", "iat_rmdir", "iat_delete", "iat_mkdir", "iat_lasterror"}},
      {"emitir_w14a_rename", emitir_w14a_rename, {"w14a_rename"},
       {"fatal", "path_scratch", "iat_utf", "iat_move", "iat_lasterror"}},
      {"emitir_w14b_estado", emitir_w14b_estado, {"w14b_estado"},
       {"fatal", "path_scratch", "iat_utf", "iat_estado", "xh_alloc", "iat_lasterror"}},
      {"emitir_w14c_listar", emitir_w14c_listar, {"w14c_listar"},
       {"fatal", "path_scratch", "iat_utf", "iat_estado", "iat_findfirst", "xh_alloc", "iat_wide", "iat_findnext",
        "iat_findclose", "iat_lasterror"}},
      {"emitir_w16a_tiempo", emitir_w16a_tiempo, {"w16a_unix", "w16a_monotonico", "w16a_dormir"},
       {"fatal", "w16a_monotonico", "iat_clock", "iat_qpf", "iat_qpc", "iat_sleep", "iat_lasterror"}},
      {"emitir_w16b_entorno", emitir_w16b_entorno, {"w16b_entorno"},
       {"fatal", "iat_utf", "iat_env", "iat_freeenv", "iat_wide", "path_scratch", "xh_alloc"}},
      {"emitir_w16c_directorio", emitir_w16c_directorio, {"w16c_cwd", "w16c_chdir"},
       {"fatal", "iat_cwd", "iat_chdir", "iat_utf", "iat_wide", "iat_lasterror", "path_scratch", "xh_alloc"}},
      {"emitir_w16d_sistema", emitir_w16d_sistema, {"w16d_sistema"},
       {"fatal", "iat_computername", "iat_rtlversion", "iat_wide", "iat_lasterror", "path_scratch", "xh_alloc"}},
      {"emitir_w17a_pid", emitir_w17a_pid, {"w17a_pid", "w17a_ppid"}, {"iat_pid", "iat_ppid"}},
  };
  for (const Caso& c : casos) {
    const Emitido e = emitir(c.emitir);
    EXPECT_EQ(e.etiquetas, c.etiquetas) << c.emisor;
    // The comparison is for equality, so a symbol no longer used fails just as a new one does, and
    // the row must be updated with the emitter.
    EXPECT_EQ(e.referencias, c.referencias) << c.emisor;
    EXPECT_EQ(e.datos, 0u) << c.emisor << ": no literal-pool records";
  }
}

TEST(EstructuraSistema, EntradaYSalidaBasicas) {
  const Emitido xio = emitir(emitir_xio_windows);
  const Emitido args = emitir(emitir_wsys_args);
  const Emitido linea = emitir(emitir_wsys_linea_ruta);
  EXPECT_EQ(xio.etiquetas, (std::vector<std::string>{"xio_write", "xio_read"}));
  EXPECT_EQ(args.etiquetas, (std::vector<std::string>{"wsys_args", "wsys_fail"}));
  EXPECT_EQ(linea.etiquetas, (std::vector<std::string>{"wsys_line", "wsys_path"}));
  // The references of the three emitters are compared as one union: a symbol that moves from one
  // to another does not fail here, except win_exit, which is checked by routine below.
  Conjunto todas;
  for (const Emitido* e : {&xio, &args, &linea}) {
    todas.insert(e->referencias.begin(), e->referencias.end());
    EXPECT_EQ(e->datos, 0u) << "the failure prefix lies in the code, not in the literal pool";
  }
  EXPECT_EQ(todas, (Conjunto{"fatal", "win_exit", "xh_alloc", "path_scratch", "iat_get", "iat_write", "iat_utf",
                             "iat_open", "iat_close", "iat_read", "iat_alloc", "iat_free", "iat_cmd", "iat_argv",
                             "iat_wide", "iat_localfree", "iat_lasterror", "iat_filetype", "iat_filesize",
                             "iat_finalpath"}));
  // wsys_fail ends through win_exit; no other routine of the three does.
  for (const Emitido* e : {&xio, &args, &linea}) {
    // por_rutina splits the references by label. The expected count depends on the name, so the
    // loop demands win_exit in wsys_fail and forbids it in the others.
    for (const auto& [rutina, refs] : e->por_rutina) {
      EXPECT_EQ(refs.count("win_exit"), rutina == "wsys_fail" ? 1u : 0u) << rutina;
    }
  }
}

TEST(EstructuraSistema, RutinasQueNuncaTerminanElPrograma) {
  const Emitido tiempo = emitir(emitir_w16a_tiempo);
  const Emitido dir = emitir(emitir_w16c_directorio);
  const Emitido pid = emitir(emitir_w17a_pid);
  // Looks at the single routine because its family does refer to fatal: w16a_dormir and w16c_chdir
  // can end the program. at() throws if the label is absent, so a renamed routine cannot pass as
  // one with a count of 0.
  EXPECT_EQ(tiempo.por_rutina.at("w16a_unix").count("fatal"), 0u);
  EXPECT_EQ(dir.por_rutina.at("w16c_cwd").count("fatal"), 0u);
  // Neither process id routine takes an argument to reject, and a failed query comes back as a
  // negative value.
  EXPECT_EQ(pid.por_rutina.at("w17a_pid").count("fatal"), 0u);
  EXPECT_EQ(pid.por_rutina.at("w17a_ppid").count("fatal"), 0u);
}

TEST(EstructuraSistema, UnaVezPorPrograma) {
  // A family emitted twice into one buffer is a duplicate label.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // The first emission must succeed, and it happens outside the exit assertion so that the message
  // can come from the second one alone.
  emitir_w13_fs(b);
  // The statement runs in a child process, so its exit does not end the test run. The pattern is
  // anchored at both ends: stderr must hold this message and nothing else, naming the first label
  // of the family.
  EXPECT_EXIT(emitir_w13_fs(b), ::testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: backend x86-64: etiqueta duplicada: w13_fs:22\n$");
}
