#include <gtest/gtest.h>

#include "tests/zovezodid/runtime/programa_valores.h"

namespace {

using zovezodid::prueba::ejecutar_texto;

TEST(Humo, ImprimeUnaCadena) {
  auto r = ejecutar_texto(R"(
version 10
cadena "hola"
principal 0
  PUSH_CONST 0
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)");
  EXPECT_EQ(r.salida, "hola\n");
  EXPECT_EQ(r.estado, 0);
}

}  // namespace
