/*
 * Drives ejecutar_configurado over a temporary directory tree and then runs the resulting file
 * under Wine, so a pass needs both a clean flow result and a program that really starts. The
 * checks follow that order: the stage and the published flag are fatal assertions, because running
 * the executable means nothing until the flow has placed it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "servicios/configuracion.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"
#include "tests/wine/ejecutar_wine.h"

using namespace servicios;

// A whole "construir": the stand-in compiler hands over a prebuilt module,
// the real nativizer translates it, the stand-in publisher places the
// executable, and the executable runs.
TEST(FlujoWine, ConstruirPublicaUnEjecutableQueFunciona) {
  if (herramientas_de_prueba().empty()) GTEST_SKIP() << "no test catalogue in this build";
  DirectorioTemporal dir;
  for (const char* d : {"instalacion", "trabajo", "publicacion", "salida", "control"}) {
    // create_directory applies the process umask to the mode, so the chmod after it is what makes
    // the mode exactly 0700.
    std::filesystem::create_directory(dir / d);
    ::chmod((dir / d).c_str(), 0700);
  }
  ASSERT_TRUE(montar_instalacion(dir / "instalacion/", "linux-x86_64"));
  prueba::ControlHerramientas control(dir / "control");
  escribir_archivo(dir / "hola.quir", prueba::fuente_que_saluda());

  ControlFlujo c = ejecutar_configurado(dir / "instalacion", dir / "trabajo",
                                        {{dir / "salida", dir / "publicacion"}}, "construir",
                                        dir / "hola.quir", {}, dir / "salida/hola.exe", {-1, -1, -1});
  ASSERT_EQ(c.etapa, "completo");
  ASSERT_TRUE(c.publicado);
  EXPECT_EQ(c.limpieza, 0);
  EXPECT_EQ(c.salida, dir / "salida/hola.exe");
  // An exact count, so an extra trace entry fails just as a missing one does.
  EXPECT_EQ(control.traza().size(), 4u);

  wine::ResultadoWine r = wine::ejecutar_en_wine(dir / "salida/hola.exe", {});
  EXPECT_EQ(r.estado, 0) << testing::PrintToString(r);
  EXPECT_EQ(r.salida, "hola desde la tuberia\n");
}
