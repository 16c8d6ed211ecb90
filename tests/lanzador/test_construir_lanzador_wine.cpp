// construir through the built launcher: the real zovezodid nativizes a
// module, the publisher puts the executable in place, and it runs under
// wine64.
#include <gtest/gtest.h>

#include <string>

#include "tests/comun/proceso.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/lanzador/corrida_prueba.h"
#include "tests/lanzador/lanzar.h"
#include "tests/wine/ejecutar_wine.h"

namespace {

using Construir = prueba_lanzador::CorridaPrueba;

TEST_F(Construir, PublicaUnEjecutableQueCorreEnWine) {
  const std::string fuente = obra("hola.quir");
  zovezodid::prueba::escribir_archivo(fuente, prueba::fuente_que_saluda());
  for (const char* salida : {"", "dado.exe"}) {
    const std::string destino = *salida ? obra(salida) : obra("hola.elf");
    auto argumentos = std::vector<std::string>{"construir", fuente};
    if (*salida) argumentos.push_back(destino);
    const auto r = prueba_lanzador::lanzar(argumentos, entorno());
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(r.error, "");
    ASSERT_TRUE(zovezodid::prueba::existe(destino)) << destino;
    const auto w = wine::ejecutar_en_wine(destino, {});
    EXPECT_EQ(w.estado, 0) << ::testing::PrintToString(w);
    EXPECT_EQ(w.salida, "hola desde la tuberia\n");
  }
}

}  // namespace
