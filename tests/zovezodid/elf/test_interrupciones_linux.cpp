// Interrupted system calls in Linux programs. The program runs under ptrace,
// and the first of every two calls of the chosen kinds is skipped and made
// to return -EINTR: open, read and write are repeated until they succeed, an
// interrupted close is fatal.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/elf/programa_linux.h"
#include "tests/zovezodid/elf/traza_linux.h"

using namespace prueba_elf;
using zovezodid::prueba::leer_archivo;

namespace {

constexpr long kRead = 0, kWrite = 1, kClose = 3, kOpenat = 257;

TEST(InterrupcionesLinux, OpenReadYWriteSeRepiten) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string datos = "hola, mundo";
  const std::string programa =
      escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(6), escribir_y_leer("f", datos)));
  const ResultadoTrazado r = ejecutar_trazado(dir, programa, {kOpenat, kRead, kWrite});
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, "11\n" + datos + "\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(leer_archivo(dir.en("f")), datos);
  // Both opens, the file's write, the reads and the prints.
  EXPECT_EQ(r.interrumpidas.at(kOpenat), 2);
  EXPECT_GE(r.interrumpidas.at(kRead), 2);
  EXPECT_GE(r.interrumpidas.at(kWrite), 3);
}

// The printer of the base block, in the first stage too.
TEST(InterrupcionesLinux, LaImpresionSeRepite) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string texto =
      "entero -9223372036854775807\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 0 1\n POP\n"
      " PUSH_NULO\n CALL_NATIVE 0 1\n POP\n PUSH_NULO\n RET\n";
  const std::string programa = escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(1), texto));
  const ResultadoTrazado r = ejecutar_trazado(dir, programa, {kWrite});
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, "-9223372036854775807\nnulo\n");
  EXPECT_EQ(r.interrumpidas.at(kWrite), 2);
}

TEST(InterrupcionesLinux, UnCloseInterrumpidoEsFatal) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string programa =
      escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(6), escribir_y_leer("f", "x")));
  const ResultadoTrazado r = ejecutar_trazado(dir, programa, {kClose});
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, kFatal);
  EXPECT_EQ(r.interrumpidas.at(kClose), 1);
}

}  // namespace
