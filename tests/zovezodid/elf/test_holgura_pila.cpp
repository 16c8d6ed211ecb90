// The runtime context of a Linux program lies just below the stack limit.
// Recursion that ends at the limit, printing an arreglo nested 16 deep (with
// a real at the bottom from stage 4 on, whose text takes a 2 KiB frame) and
// allocating at every level, must end with the fatal line and status 1 at
// every distance from the limit: never a crash, never a wrong line, and the
// context words are intact when the process ends. The file reader, whose
// 4 KiB frame has a stack check of its own, is taken to the limit as well.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/elf/programa_linux.h"
#include "tests/zovezodid/elf/traza_linux.h"

using namespace prueba_elf;

namespace {

constexpr uint64_t kHeap = 0x1000000;
// From r14, the stack limit, to the top of the stack mapping.
constexpr uint64_t kPila = 0x100000 - 0x1000;

// The words the start-ups wrote, unchanged: fin_heap (r14-0x08) in stage 2;
// fin_heap, base_pila (r14-0x10) and inicio_heap (r14-0x18) from stage 3 on;
// nothing at r14-0x38.
testing::AssertionResult contexto_intacto(int orden, const ResultadoTrazado& r) {
  const uint64_t* c = r.contexto;
  bool bien = c[0] == 0;
  if (orden == 2) bien = bien && c[6] != 0 && c[6] % 0x1000 == 0 && c[5] == 0 && c[4] == 0;
  if (orden >= 3) bien = bien && c[4] != 0 && c[6] == c[4] + kHeap && c[5] == r.r14 + kPila;
  if (bien) return testing::AssertionSuccess();
  auto f = testing::AssertionFailure() << "r14 " << std::hex << r.r14 << ", words from r14-0x38:";
  for (int i = 0; i < 7; ++i) f << " " << c[i];
  return f;
}

// Runs the text and checks the end: `linea` some times, then the fatal line
// with status 1, never a signal, the context intact.
testing::AssertionResult termina_en_el_limite(const EtapaLinux& etapa, const std::string& texto,
                                              const std::string& linea) {
  zovezodid::prueba::DirectorioTemporal dir;
  const ResultadoTrazado r = ejecutar_trazado(dir, escribir_ejecutable(dir, "programa", elf_de_texto(etapa, texto)));
  const size_t lineas = r.salida.size() / linea.size();
  if (r.estado != 1 || r.error != kFatal || lineas <= 100 ||
      r.salida != repetir(linea, static_cast<int>(lineas)))
    return testing::AssertionFailure() << "estado " << r.estado << " error " << r.error << " salida de "
                                       << r.salida.size() << " bytes";
  return contexto_intacto(etapa.orden, r);
}

// f(n) holds 128 locals and 400 pushed values (about 8.5 KiB a frame), so the
// stack limit comes before the 128-call limit. `desfase` values pushed by the
// main function move every frame by 16 bytes each.
std::string programa(int orden, int desfase) {
  const bool con_heap = orden >= 2;
  const std::string hoja = orden >= 4 ? "real 1.5\n" : "entero -1234567890123\n";
  std::string t = "global g\nentero 0\nentero 1\n" + hoja + "cadena \"ab\"\n";
  t += "funcion f 1 128\n" + repetir(" PUSH_NULO\n", 400);
  t += " LOAD_GLOBAL 0\n CALL_NATIVE 0 1\n POP\n";
  if (con_heap) t += " PUSH_CONST 3\n PUSH_CONST 3\n ADD\n POP\n";
  t += " LOAD_LOCAL 0\n PUSH_CONST 1\n ADD\n CALL f 1\n POP\n" + repetir(" POP\n", 400);
  t += " PUSH_NULO\n RET\n";
  t += "principal 0\n";
  if (con_heap) {
    t += " PUSH_CONST 2\n" + repetir(" NEW_ARRAY 1\n", 16) + " STORE_GLOBAL 0\n POP\n";
  } else {
    t += " PUSH_CONST 2\n STORE_GLOBAL 0\n POP\n";
  }
  t += repetir(" PUSH_NULO\n", desfase) + " PUSH_CONST 0\n CALL f 1\n POP\n" + repetir(" POP\n", desfase);
  t += " PUSH_NULO\n RET\n";
  return t;
}

std::string linea(int orden) {
  const std::string hoja = orden >= 4 ? "1.5" : "-1234567890123";
  if (orden < 2) return hoja + "\n";
  return repetir("[", 16) + hoja + repetir("]", 16) + "\n";
}

class HolguraPilaLinux : public testing::TestWithParam<int> {};

TEST_P(HolguraPilaLinux, RecursionEImpresionEnElLimite) {
  const EtapaLinux& etapa = etapa_linux(GetParam());
  const std::string esperada = linea(etapa.orden);
  int fallos = 0;
  for (int desfase = 0; desfase < 540 && fallos < 5; desfase += 2) {
    SCOPED_TRACE("desfase " + std::to_string(desfase));
    const auto bien = termina_en_el_limite(etapa, programa(etapa.orden, desfase), esperada);
    EXPECT_TRUE(bien);
    if (!bien) ++fallos;
  }
}

INSTANTIATE_TEST_SUITE_P(Etapas, HolguraPilaLinux, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& i) { return etapa_linux(i.param).nombre; });

// f(n) reads a file at every level, 550 pushed values deep (so the stack
// limit comes before the 128-call limit). The main function first leaves
// 320 KB of garbage around a live cadena, so that a collection puts a large
// free block on the list and the reader's allocations split it (the
// allocator's deepest path), then writes the file.
std::string lectura(int desfase) {
  std::string t = "global g\ncadena \"f\"\ncadena \"ab\"\nentero 0\nentero 1\n";
  t += "cadena \"" + std::string(4000, 'x') + "\"\n";
  t += "funcion f 1 1\n" + repetir(" PUSH_NULO\n", 550);
  t += " PUSH_CONST 0\n CALL_NATIVE 10 1\n CALL_NATIVE 0 1\n POP\n";
  t += " LOAD_LOCAL 0\n PUSH_CONST 3\n ADD\n CALL f 1\n POP\n" + repetir(" POP\n", 550);
  t += " PUSH_NULO\n RET\n";
  const std::string basura = repetir(" PUSH_CONST 4\n PUSH_CONST 4\n ADD\n POP\n", 20);
  t += "principal 0\n" + basura + " PUSH_CONST 1\n PUSH_CONST 1\n ADD\n STORE_GLOBAL 0\n POP\n" + basura;
  t += " PUSH_CONST 0\n PUSH_CONST 1\n CALL_NATIVE 11 2\n POP\n";
  t += repetir(" PUSH_NULO\n", desfase) + " PUSH_CONST 2\n CALL f 1\n POP\n" + repetir(" POP\n", desfase);
  t += " PUSH_NULO\n RET\n";
  return t;
}

// Every 16-byte distance from the limit over one frame.
TEST(HolguraPilaLinux, LecturaDeArchivoEnElLimite) {
  int fallos = 0;
  for (int desfase = 0; desfase < 560 && fallos < 5; ++desfase) {
    SCOPED_TRACE("desfase " + std::to_string(desfase));
    const auto bien = termina_en_el_limite(etapa_linux(6), lectura(desfase), "ab\n");
    EXPECT_TRUE(bien);
    if (!bien) ++fallos;
  }
}

}  // namespace
