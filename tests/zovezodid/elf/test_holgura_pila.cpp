// The runtime context of a Linux program lies just below the stack limit.
// Recursion that ends at the limit, printing an arreglo nested 16 deep (with
// a real at the bottom from stage 4 on, whose text takes a 2 KiB frame) and
// allocating at every level, must end with the fatal line and status 1 at
// every distance from the limit: never a crash, never a wrong line.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/elf/programa_linux.h"

using namespace prueba_elf;

namespace {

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
    const auto r = ejecutar_texto(etapa, programa(etapa.orden, desfase));
    const size_t lineas = r.salida.size() / esperada.size();
    const bool bien = r.senal == 0 && r.estado == 1 && r.error == kFatal && lineas > 100 &&
                      r.salida == repetir(esperada, static_cast<int>(lineas));
    EXPECT_TRUE(bien) << "estado " << r.estado << " senal " << r.senal << " error " << r.error
                      << " salida de " << r.salida.size() << " bytes";
    if (!bien) ++fallos;
  }
}

INSTANTIATE_TEST_SUITE_P(Etapas, HolguraPilaLinux, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& i) { return etapa_linux(i.param).nombre; });

}  // namespace
