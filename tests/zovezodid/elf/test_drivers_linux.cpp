// The Linux stage drivers' translation-time rules (no version check, limits,
// rejected constants, opcodes and natives, no size limit but the ELF one),
// the code at the entry point, and the Linux forms of the stage-2 allocator
// and of the file natives.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/zovezodid/elf/programa_linux.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/elf/heap_linux_etapa2.h"
#include "zovezodid/elf/runtime_linux.h"
#include "zovezodid/elf/xio_linux.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/x64/buffer.h"

using namespace prueba_elf;
using namespace zovezodid;

namespace {

const std::string kPrefijo = "^Quivrena: error de ejecucion: backend x86-64: ";

struct Rechazo {
  const char* nombre;
  int desde, hasta;
  std::string texto;
  std::string mensaje;
};

TEST(DriversLinux, RechazosAlTraducir) {
  const std::string principal_nulo = "principal 0\n PUSH_NULO\n RET\n";
  const Rechazo rechazos[] = {
      {"constante real", 1, 3, "real 1.5\n" + principal_nulo, "constante real no soportada"},
      {"NEW_ARRAY en la etapa 1", 1, 1, "principal 0\n NEW_ARRAY 0\n RET\n", "opcode no soportado: 35"},
      {"nativa 2 en la etapa 1", 1, 1, "principal 0\n PUSH_NULO\n PUSH_NULO\n CALL_NATIVE 2 2\n RET\n",
       "primitiva no soportada: 2"},
      {"nativa 7 en la etapa 1", 1, 1, "entero 65\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 7 1\n RET\n",
       "primitiva no soportada: 7"},
      {"mapas en la etapa 2", 2, 2, "principal 0\n CALL_NATIVE 16 0\n RET\n", "primitiva no soportada: 16"},
      {"texto en la etapa 4", 4, 4, "entero 1\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 5 1\n RET\n",
       "primitiva no soportada: 5"},
      {"lectura en la etapa 5a", 5, 5, "cadena \"a\"\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 10 1\n RET\n",
       "primitiva no soportada: 10"},
      {"escritura en la etapa 5a", 5, 5,
       "cadena \"a\"\nprincipal 0\n PUSH_CONST 0\n PUSH_CONST 0\n CALL_NATIVE 11 2\n RET\n",
       "primitiva no soportada: 11"},
      {"nativa 14 en el propio codigo", 5, 6, "cadena \"a\"\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 14 1\n RET\n",
       "primitiva no soportada: 14"},
      {"nativa 12", 6, 6, "principal 0\n CALL_NATIVE 12 0\n RET\n", "primitiva no soportada: 12"},
      {"10001 instrucciones", 1, 6, "principal 0\n" + repetir(" PUSH_NULO\n POP\n", 5000) + " PUSH_NULO\n RET\n",
       "limite de instrucciones o globales"},
      {"129 globales", 1, 6, repetir("global g\n", 129) + principal_nulo, "limite de instrucciones o globales"},
      {"129 locales", 1, 6, "funcion f 0 129\n PUSH_NULO\n RET\n" + principal_nulo, "limite de locales"},
  };
  for (const Rechazo& r : rechazos) {
    for (int e = r.desde; e <= r.hasta; ++e) {
      SCOPED_TRACE(std::string(r.nombre) + " / " + etapa_linux(e).nombre);
      EXPECT_EXIT(elf_de_texto(etapa_linux(e), r.texto), testing::ExitedWithCode(1), kPrefijo + r.mensaje + "\n$");
    }
  }
}

// 10000 instructions, 128 globals and 128 locals; p-code 1.5, which no
// Windows stage driver takes; more than 0x40000 bytes of code.
TEST(DriversLinux, EnLosLimitesYSinComprobarLaVersion) {
  std::string t = "version 5\nentero 1\n" + repetir("global g\n", 128);
  t += "funcion f 0 128\n LOAD_LOCAL 127\n RET\n";
  t += "principal 0\n PUSH_CONST 0\n" + repetir(" PUSH_CONST 0\n ADD\n", 4994);
  t += " NEG\n STORE_GLOBAL 127\n CALL_NATIVE 0 1\n POP\n CALL f 0\n CALL_NATIVE 0 1\n POP\n PUSH_NULO\n RET\n";
  ASSERT_EQ(modulo_texto(t).num_instrucciones, 10000u);
  for (const EtapaLinux& e : etapas_linux()) {
    SCOPED_TRACE(e.nombre);
    const std::string elf = elf_de_texto(e, t);
    EXPECT_GT(elf.size(), 176u + 0x40000);
    const auto r = ejecutar_texto(e, t);
    EXPECT_EQ(r.salida, "-4995\nnulo\n");
    EXPECT_EQ(r.estado, 0) << r.error;
  }
}

// The entry point 0x4000B0 is the first code byte: the start-up's xor
// edi,edi, or from stage 4 on the MXCSR record before it.
TEST(DriversLinux, CodigoEnElPuntoDeEntrada) {
  const std::string mxcsr = "68 80 1F 00 00 0F AE 14 24 48 83 C4 08 ";
  for (const EtapaLinux& e : etapas_linux()) {
    const std::string elf = elf_de_texto(e, "principal 0\n PUSH_NULO\n RET\n");
    const std::string esperado = (e.orden >= 4 ? mxcsr : "") + "31 FF BE 00 00 10 00";
    EXPECT_EQ(::prueba::hex(elf.substr(176, (e.orden >= 4 ? 13 : 0) + 7)), esperado) << e.nombre;
  }
}

// The labels outside the block that its fixups name (its own data records
// aside).
std::set<std::string> referencias(const BufferCodigo& b) {
  std::set<std::string> r;
  for (const auto& p : parches_buffer(b))
    if (p.etiqueta.rfind("dato:", 0) != 0) r.insert(p.etiqueta);
  return r;
}

// The Linux stage-2 allocator bounds r12 by the fin_heap word; every other
// routine is the Windows stage-2 one.
TEST(DriversLinux, HeapDeLaEtapa2) {
  BufferCodigo linux = nuevo_buffer_codigo();
  runtime_heap_linux_etapa2(linux);
  BufferCodigo windows = nuevo_buffer_codigo();
  runtime_heap_windows_etapa2(windows);

  const std::string l = ::prueba::vista(linux), w = ::prueba::vista(windows);
  const std::string kXhAlloc =
      "{xh_alloc} 48 83 C7 0F 0F 82 [fatal] 48 83 E7 F0 4C 89 E0 4C 01 E7 0F 82 [fatal] "
      "49 3B 7E F8 0F 87 [fatal] 49 89 FC C3 {xh_array}";
  EXPECT_EQ(l.substr(0, kXhAlloc.size()), kXhAlloc);
  ASSERT_NE(w.find("{xh_array}"), std::string::npos);
  EXPECT_EQ(l.substr(l.find("{xh_array}")), w.substr(w.find("{xh_array}")));
  EXPECT_EQ(referencias(linux), (std::set<std::string>{"fatal", "write", "xh_alloc"}));
}

// The path-copy routine comes first and has no label; the block refers to
// fatal and xh_alloc only.
TEST(DriversLinux, BloqueDeArchivos) {
  BufferCodigo b = nuevo_buffer_codigo();
  emitir_xio_linux(b);
  const std::string v = ::prueba::vista(b);
  EXPECT_NE(v.substr(0, 1), "{");
  const size_t escribir = v.find("{xio_write}"), leer = v.find("{xio_read}");
  ASSERT_NE(escribir, std::string::npos);
  ASSERT_NE(leer, std::string::npos);
  EXPECT_LT(escribir, leer);
  EXPECT_EQ(referencias(b), (std::set<std::string>{"fatal", "xh_alloc"}));
}

}  // namespace
