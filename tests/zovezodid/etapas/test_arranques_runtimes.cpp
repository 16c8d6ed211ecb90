// The stage start-ups byte for byte, and the stage value runtimes against
// the current value runtime they are emitted from.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zovezodid/etapas/arranques.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/x64/convenciones.h"

namespace zovezodid {
namespace {

using namespace std::string_literals;

// The bytes are read without assembling the buffer, so the rel32 fields stay zero and the expected
// strings need no addresses.
std::string bytes(void (*emisor)(BufferCodigo&, int64_t), int64_t n, bool disperso = false) {
  BufferCodigo b = disperso ? nuevo_buffer_codigo_disperso() : nuevo_buffer_codigo();
  emisor(b, n);
  return codigo_buffer(b);
}

// Four bytes for each global. The `s` suffix is needed: without it the literal would end at its
// first zero byte.
std::string pushes(int64_t n) {
  std::string s;
  for (int64_t i = 0; i < n; ++i) s += "\x6A\x00\x6A\x00"s;
  return s;
}

TEST(Arranques, Etapa1PorNumeroDeGlobales) {
  for (int64_t n : {0, 1, 5, 128}) {
    SCOPED_TRACE(n);
    const std::string esperado = "\x4C\x8D\xB4\x24\x00\x00\xF8\xFF\x45\x31\xED"s + pushes(n) +
                                 "\x49\x89\xE7\xE8\x00\x00\x00\x00\x31\xC9\xE9\x00\x00\x00\x00"s;
    EXPECT_EQ(bytes(arranque_windows_etapa1, n), esperado);
    // The fixed part is 26 bytes, so 128 globals give 26 + 512 = 538. This also catches an
    // expected literal cut short at a zero byte.
    EXPECT_EQ(esperado.size(), static_cast<size_t>(26 + 4 * n));
  }
}

TEST(Arranques, Etapa3PorNumeroDeGlobalesYFrenteAlActual) {
  for (int64_t n : {0, 1, 128}) {
    SCOPED_TRACE(n);
    const std::string esperado = "\x4C\x8D\x35\x00\x00\x00\x00"
                                 "\x48\x8D\x84\x24\x00\x00\xF8\xFF"
                                 "\x49\x89\x46\xC8"
                                 "\x49\x89\x66\xF0"
                                 "\x45\x31\xED"
                                 "\x4C\x8D\x25\x00\x00\x00\x00"
                                 "\x4D\x89\x66\xE8"
                                 "\x48\x8D\x05\x00\x00\x00\x00"
                                 "\x49\x89\x46\xF8"s +
                                 pushes(n) + "\x49\x89\xE7\xE8\x00\x00\x00\x00\x31\xC9\xE9\x00\x00\x00\x00"s;
    EXPECT_EQ(bytes(arranque_windows_etapa3, n), esperado);
    EXPECT_EQ(esperado.size(), static_cast<size_t>(63 + 4 * n));
    std::string actual = esperado;
    // Index 13 is the third byte of the displacement in the second instruction, which starts at
    // index 7. Changing F8 to D0 turns -0x80000 into -0x300000; in everything else the current
    // start-up equals that of stage 3.
    actual[13] = '\xD0';
    EXPECT_EQ(bytes(arranque_windows, n), actual);
  }
  BufferCodigo b = nuevo_buffer_codigo();
  arranque_windows_etapa3(b, 0);
  std::vector<std::string> referencias;
  // The zero fields in the bytes do not show what they refer to, so the five labels are compared
  // apart, in the order of the patches.
  for (const ParcheRel32& p : parches_buffer(b)) referencias.push_back(p.etiqueta);
  EXPECT_EQ(referencias, (std::vector<std::string>{"gc_meta", "arena_inicio", "arena_fin", "fn:0", "win_exit"}));
}

TEST(Arranques, RegistroMxcsr) {
  BufferCodigo b = nuevo_buffer_codigo();
  x64_mxcsr(b);
  EXPECT_EQ(codigo_buffer(b), "\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08"s);
}

// The code bytes (rel32 fields still zero) and the labels of one emitter.
struct Bloque {
  // The labels are keyed by position, so walking the map gives the routines in code order whatever
  // the order in which the buffer keeps them.
  std::string codigo;
  std::map<int64_t, std::string> etiquetas;
  size_t parches = 0;
  std::vector<std::pair<int64_t, std::string>> referencias;  // end of each rel32 field, its label
};

// A hashed buffer spreads its labels over several tables; they are merged here into one map, so
// both kinds of buffer can be compared.
Bloque emitir(void (*emisor)(BufferCodigo&), bool disperso = false) {
  BufferCodigo b = disperso ? nuevo_buffer_codigo_disperso() : nuevo_buffer_codigo();
  emisor(b);
  Bloque r{codigo_buffer(b), {}, b.parches.size(), {}};
  for (const ParcheRel32& p : parches_buffer(b)) r.referencias.emplace_back(p.fin_campo, p.etiqueta);
  for (const auto& tabla : b.etiquetas)
    for (const auto& [nombre, pos] : tabla) r.etiquetas[pos] = nombre;
  return r;
}

std::vector<std::string> nombres(const Bloque& b) {
  std::vector<std::string> n;
  for (const auto& [pos, nombre] : b.etiquetas) n.push_back(nombre);
  return n;
}

// A missing label is reported as a test failure without stopping the test; callers that go on to
// cut bytes need a label that exists.
int64_t posicion(const Bloque& b, const std::string& nombre) {
  for (const auto& [pos, n] : b.etiquetas)
    if (n == nombre) return pos;
  ADD_FAILURE() << nombre;
  return -1;
}

// The bytes of the routine `nombre` up to the next label.
std::string rutina(const Bloque& b, const std::string& nombre) {
  auto it = b.etiquetas.find(posicion(b, nombre));
  auto siguiente = std::next(it);
  // The last routine has no label after it and runs to the end of the code, including whatever
  // follows its instructions.
  const int64_t fin = siguiente == b.etiquetas.end() ? static_cast<int64_t>(b.codigo.size()) : siguiente->first;
  return b.codigo.substr(it->first, fin - it->first);
}

// The order counts, because these 18 names are compared with the labels in code order. Stage 3 has
// exactly these; stage 4 has seven more after them.
const std::vector<std::string> kHastaMapas = {"xh_alloc", "xg_gc",  "xh_array",  "xh_concat", "xh_index",
                                              "xh_set",   "xh_append", "xh_pop", "xh_byte",   "xh_code",
                                              "xh_slice", "xh_print", "xm_new",  "xm_index",  "xm_set",
                                              "xm_contains", "xm_remove", "xm_keys"};

// Stage 5: the current runtime with only the threshold of xg_gc changed.
TEST(RuntimesEtapas, Etapa5EsElActualConOtroUmbral) {
  const Bloque actual = emitir(runtime_heap), etapa5 = emitir(runtime_heap_etapa5);
  EXPECT_EQ(nombres(etapa5), nombres(actual));
  EXPECT_EQ(etapa5.parches, actual.parches);
  // The sizes must match before the loop, which reads both strings with the same index.
  ASSERT_EQ(etapa5.codigo.size(), actual.codigo.size());
  std::vector<size_t> diferentes;
  for (size_t i = 0; i < actual.codigo.size(); ++i)
    if (actual.codigo[i] != etapa5.codigo[i]) diferentes.push_back(i);
  ASSERT_EQ(diferentes.size(), 1u);
  const size_t gc = static_cast<size_t>(posicion(actual, "xg_gc"));
  // The threshold is the little-endian value in the last four bytes: 0x400000 in the current
  // runtime and 0x40000 in stage 5. Only byte 6 of the routine changes, 40 to 04, which is the
  // single difference found above.
  EXPECT_EQ(actual.codigo.substr(gc, 8), "\x49\x81\x7E\xE0\x00\x00\x40\x00"s);
  EXPECT_EQ(etapa5.codigo.substr(gc, 8), "\x49\x81\x7E\xE0\x00\x00\x04\x00"s);
}

// Stage 4 in a hashed buffer: the first 24 routines are the current ones;
// xreal_print stands alone and no text routine follows. In a plain buffer
// only the threshold differs.
TEST(RuntimesEtapas, Etapa4FrenteAlActual) {
  const Bloque actual = emitir(runtime_heap, true), disperso = emitir(runtime_heap_etapa4, true),
               plano = emitir(runtime_heap_etapa4);
  std::vector<std::string> esperadas = kHastaMapas;
  for (const char* n : {"xreal_bin", "xreal_cmp", "xreal_neg", "xreal_truth", "xreal_from_int", "xreal_to_int",
                        "xreal_print"})
    esperadas.push_back(n);
  EXPECT_EQ(nombres(disperso), esperadas);
  // All before `xreal_print` must match the current runtime. From there on the two differ, so
  // neither the bytes nor the references beyond this point are compared.
  const int64_t corte = posicion(actual, "xreal_print");
  EXPECT_EQ(posicion(disperso, "xreal_print"), corte);
  EXPECT_EQ(disperso.codigo.substr(0, corte), actual.codigo.substr(0, corte));
  // Equal bytes alone would not show that two calls go to the same routine, as their fields are
  // zero. A reference is placed by the end of its field, so `<=` keeps one that ends exactly at
  // the cut.
  const auto antes_del_corte = [&](const Bloque& b) {
    std::vector<std::pair<int64_t, std::string>> r;
    for (const auto& ref : b.referencias)
      if (ref.first <= corte) r.push_back(ref);
    return r;
  };
  EXPECT_EQ(antes_del_corte(disperso), antes_del_corte(actual));
  std::string umbral = disperso.codigo;
  // The hashed form carries the current threshold, as the comparison of the first bytes shows.
  // Writing 04 over byte 6 of `xg_gc` must give the plain form exactly.
  umbral[posicion(disperso, "xg_gc") + 6] = '\x04';
  EXPECT_EQ(plano.codigo, umbral);
}

// Stage 3: the first 18 current routines, with the stage threshold and a
// printer without its real case.
TEST(RuntimesEtapas, Etapa3FrenteAlActual) {
  const Bloque actual = emitir(runtime_heap), etapa3 = emitir(runtime_heap_etapa3),
               etapa5 = emitir(runtime_heap_etapa5);
  EXPECT_EQ(nombres(etapa3), kHastaMapas);
  for (const std::string& n : kHastaMapas) {
    SCOPED_TRACE(n);
    if (n == "xh_print") {
      EXPECT_LT(rutina(etapa3, n).size(), rutina(actual, n).size());
    } else {
      // Stage 5 is the reference because it has the stage threshold too; against the current
      // runtime `xg_gc` would differ by one byte.
      EXPECT_EQ(rutina(etapa3, n), rutina(etapa5, n));
    }
  }
}

// Stage 2: no collector and no mapas; the cadena and arreglo routines that
// reach no mapa are the current instructions.
TEST(RuntimesEtapas, Etapa2FrenteAlActual) {
  const Bloque actual = emitir(runtime_heap), etapa2 = emitir(runtime_heap_windows_etapa2);
  EXPECT_EQ(nombres(etapa2), (std::vector<std::string>{"xh_alloc", "xh_array", "xh_concat", "xh_index", "xh_set",
                                                       "xh_append", "xh_pop", "xh_byte", "xh_code", "xh_slice",
                                                       "xh_print"}));
  for (const char* n : {"xh_array", "xh_concat", "xh_append", "xh_pop", "xh_byte", "xh_code", "xh_slice"}) {
    SCOPED_TRACE(n);
    // Stage 2 has fewer routines, so the same call covers another distance. The bytes still match
    // because the rel32 fields are zero.
    EXPECT_EQ(rutina(etapa2, n), rutina(actual, n));
  }
  for (const char* n : {"xh_index", "xh_set", "xh_print"}) {
    SCOPED_TRACE(n);
    // These three lack the mapa cases, so only a smaller size is required of them.
    EXPECT_LT(rutina(etapa2, n).size(), rutina(actual, n).size());
  }
}

}  // namespace
}  // namespace zovezodid
