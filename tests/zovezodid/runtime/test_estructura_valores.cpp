// What the emitters of the base block and the value runtime leave in a code
// buffer: their labels and their order, the base block's text records, and
// the nativizer's failures when a block is emitted twice or an import slot
// is not bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/cadenas.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/mapas.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/valores.h"

namespace {

using namespace zovezodid;

// Every label of the buffer by position.
std::vector<std::pair<int64_t, std::string>> etiquetas(BufferCodigo& b) {
  std::vector<std::pair<int64_t, std::string>> v;
  for (const MapaEtiquetas& m : b.etiquetas) {
    for (const auto& [nombre, posicion] : m) v.emplace_back(posicion, nombre);
  }
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::string> nombres(const std::vector<std::pair<int64_t, std::string>>& v) {
  std::vector<std::string> r;
  for (const auto& e : v) r.push_back(e.second);
  return r;
}

const std::vector<std::string> kBase = {"fatal",     "win_exit",    "truth",    "cmpstr",
                                        "print",     "print_false", "print_nil", "print_str",
                                        "print_int", "write"};
const std::vector<std::string> kCadenas = {"xh_array", "xh_concat", "xh_index", "xh_set",
                                           "xh_append", "xh_pop",   "xh_byte",  "xh_code",
                                           "xh_slice", "xh_print"};
const std::vector<std::string> kMapas = {"xm_new",      "xm_index",  "xm_set",
                                         "xm_contains", "xm_remove", "xm_keys"};
const std::vector<std::string> kReales = {"xreal_bin",      "xreal_cmp",    "xreal_neg",
                                          "xreal_truth",    "xreal_from_int", "xreal_to_int",
                                          "xreal_print",    "xtext_real",   "xtext_text",
                                          "xtext_int",      "xtext_join"};

TEST(Base, LasDiezEtiquetasEnOrdenDesdeLaPosicionActual) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  x64_emitir(b, std::string(7, '\x90'));
  runtime_windows_base(b);
  const auto v = etiquetas(b);
  EXPECT_EQ(nombres(v), kBase);
  EXPECT_EQ(v.front().first, 7);
  // fatal is mov ecx,1 and falls into win_exit.
  EXPECT_EQ(v[1].first - v[0].first, 5);
}

TEST(Base, TresRegistrosDeTextoCompartidosConLosLiterales) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  runtime_windows_base(b);
  ASSERT_EQ(b.lista_datos.size(), 3u);
  EXPECT_EQ(b.lista_datos[0].bytes, std::string("\x09\0\0\0\0\0\0\0verdadero\n", 18));
  EXPECT_EQ(b.lista_datos[1].bytes, std::string("\x05\0\0\0\0\0\0\0falso\n", 14));
  EXPECT_EQ(b.lista_datos[2].bytes, std::string("\x04\0\0\0\0\0\0\0nulo\n", 13));
  EXPECT_EQ(x64_dato(b, registro_literal("nulo")), b.lista_datos[2].etiqueta);
  EXPECT_EQ(b.lista_datos.size(), 3u);
}

TEST(Base, DosVecesEnUnBufferFalla) {
  EXPECT_EXIT(
      {
        BufferCodigo b = nuevo_buffer_codigo_disperso();
        runtime_windows_base(b);
        runtime_windows_base(b);
      },
      ::testing::ExitedWithCode(1),
      "^Quivrena: error de ejecucion: backend x86-64: etiqueta duplicada: fatal\n$");
}

TEST(Base, SinLasRanurasDeImportacionNoSeEnsambla) {
  for (const char* falta : {"iat_get", "iat_write", "iat_exit"}) {
    EXPECT_EXIT(
        {
          BufferCodigo b = nuevo_buffer_codigo_disperso();
          runtime_windows_base(b);
          for (const char* s : {"iat_get", "iat_write", "iat_exit"}) {
            if (std::string(s) != falta) plantar_simbolo(b, s, 0x4000D0);
          }
          x64_ensamblar(b);
        },
        ::testing::ExitedWithCode(1),
        "^Quivrena: error de ejecucion: backend x86-64: etiqueta ausente: " + std::string(falta) +
            "\n$");
  }
}

TEST(Valores, CadenasYArreglosDefinenSusDiezEtiquetasEnOrden) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir_cadenas_arreglos(b);
  EXPECT_EQ(nombres(etiquetas(b)), kCadenas);
}

TEST(Valores, MapasDefinenSusSeisEtiquetasEnOrden) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir_mapas(b);
  EXPECT_EQ(nombres(etiquetas(b)), kMapas);
}

// runtime_heap: the allocator and the collector, then the cadenas, mapas
// and reals families, in one sequence; the reals' labels as far as that
// family defines them.
TEST(Valores, RuntimeHeapEnSuOrden) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  runtime_windows_base(b);
  const size_t antes = etiquetas(b).size();
  runtime_heap(b);
  std::vector<std::string> v = nombres(etiquetas(b));
  v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(antes));
  std::vector<std::string> esperado = {"xh_alloc", "xg_gc"};
  esperado.insert(esperado.end(), kCadenas.begin(), kCadenas.end());
  esperado.insert(esperado.end(), kMapas.begin(), kMapas.end());
  for (const std::string& r : kReales) {
    if (std::find(v.begin(), v.end(), r) != v.end()) esperado.push_back(r);
  }
  EXPECT_EQ(v, esperado);
}

// The base block and the value runtime are the same bytes wherever they
// start: nothing in them depends on the program around them.
TEST(Valores, ElBloqueEsElMismoEnCadaPrograma) {
  auto bloque = [](int64_t relleno) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    x64_emitir(b, std::string(static_cast<size_t>(relleno), '\x90'));
    const int64_t inicio = b.posicion;
    runtime_windows_base(b);
    runtime_heap(b);
    for (const char* s : {"iat_get", "iat_write", "iat_exit"}) plantar_simbolo(b, s, 0x4000D0 + relleno);
    // Labels the block names but that other families define.
    for (const auto& p : parches_buffer(b)) {
      if (p.etiqueta.rfind("dato:", 0) != 0 &&
          tabla_buffer(b, tabla_etiquetas, p.etiqueta).count(p.etiqueta) == 0) {
        plantar_simbolo(b, p.etiqueta, relleno);
      }
    }
    const int64_t fin = b.posicion;
    std::string codigo = x64_ensamblar(b);
    return codigo.substr(static_cast<size_t>(inicio), static_cast<size_t>(fin - inicio));
  };
  EXPECT_EQ(bloque(0), bloque(1000));
}

}  // namespace
