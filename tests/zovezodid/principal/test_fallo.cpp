/*
 * Checks that wsys_fail prints one prefixed line and exits with status 1, while fatal exits alike
 * but prints nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "zovezodid/fallo.h"

using zovezodid::fatal;
using zovezodid::wsys_fail;

TEST(Fallo, LineaCompletaYEstado1) {
  EXPECT_EXIT(wsys_fail("opcion no soportada"), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: opcion no soportada\n$");
}

TEST(Fallo, MensajeCortadoEnElPrimerCero) {
  // The explicit length 7 keeps the zero byte inside the string.
  EXPECT_EXIT(wsys_fail(std::string("abc\0def", 7)), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: abc\n$");
}

TEST(Fallo, FatalNoEscribe) { EXPECT_EXIT(fatal(), testing::ExitedWithCode(1), "^$"); }
