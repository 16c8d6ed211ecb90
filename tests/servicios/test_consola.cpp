#include <gtest/gtest.h>

#include <string>

#include "servicios/consola.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"

using namespace servicios;

TEST(Consola, FalloLineaCompletaYEstado1) {
  EXPECT_EXIT(wsys_fail("Uso: x"), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: Uso: x\n$");
  EXPECT_EXIT(wsys_fail(""), testing::ExitedWithCode(1), "^Quivrena: error de ejecucion: \n$");
  EXPECT_EXIT(wsys_fail(std::string_view("antes\0despues", 13)), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: antes\n$");
}

TEST(Consola, PrintEscribeLaLineaEnLaSalidaEstandar) {
  testing::internal::CaptureStdout();
  xh_print("INSTALACION CANDIDATA OK");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "INSTALACION CANDIDATA OK\n");
}

TEST(Consola, EscrituraFallidaOCortaTerminaSinMensaje) {
  SistemaLinux linux_;
  SistemaConFallos so(linux_);
  SistemaEnUso en_uso(so);
  // Each death test runs in a child, so the counts here stay at 0 and every
  // rule is dropped before the next one. A short write is not continued.
  so.fallar(Operacion::w15c_escribir, 3);
  EXPECT_EXIT(xh_print("abcdef"), testing::ExitedWithCode(1), "^$");
  so.quitar_fallos();
  so.fallar(Operacion::w15c_escribir, -28);
  EXPECT_EXIT(xh_print("abcdef"), testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(wsys_fail("mensaje"), testing::ExitedWithCode(1), "^$");
}
