// The Windows branches of staging, reservations, clean-up and the
// installation checks, run on real files through a layer that answers as
// the Windows build does: no mode is ever set or tested there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "servicios/copia.h"
#include "servicios/flujo.h"
#include "servicios/instalacion.h"
#include "servicios/limpieza.h"
#include "servicios/preparacion.h"
#include "servicios/publicacion.h"
#include "servicios/reservas.h"
#include "servicios/sistema_linux.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"
#include "tests/servicios/sistema_como_windows.h"

using namespace servicios;

namespace {

class RamasWindows : public testing::Test {
 protected:
  // A real directory under C:/, with mode bits that Linux would refuse.
  std::string directorio(const std::string& relativo) {
    std::filesystem::create_directories(unidad_ / relativo);
    ::chmod((unidad_ / relativo).c_str(), 0755);
    return "C:/" + relativo;
  }

  // C:/raiz/, an installation tree of the Windows test catalogue.
  bool montar_raiz() {
    directorio("raiz");
    return montar_instalacion(unidad_ / "raiz", "windows-x86_64");
  }

  DirectorioTemporal unidad_;
  SistemaLinux linux_;
  SistemaComoWindows so_{linux_, unidad_.ruta()};
  SistemaEnUso en_uso_{so_};
};

}  // namespace

TEST_F(RamasWindows, ReservaSinModosYNombresOcupados) {
  std::string base = directorio("base") + "/";
  EXPECT_EQ(validar_directorio_privado("c:\\base", true), 0);
  directorio("base/" + nombre_reserva(7, 12, 0));
  escribir_archivo(unidad_ / ("base/" + nombre_reserva(7, 12, 1)), "");
  Reserva r = crear_reserva_en(base, ".exe", 7, 12);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.directorio, base + "quivrena-7-12-2/");
  EXPECT_EQ(r.intentos, 3);
  EXPECT_EQ(so_.llamadas(Operacion::w110n_permisos_ruta), 0);
  EXPECT_EQ(liberar_reserva(r, ".exe"), 0);
  EXPECT_EQ(liberar_reserva(r, ".exe"), -22);

  for (int i = 2; i < 16; ++i) directorio("base/" + nombre_reserva(7, 12, i));
  r = crear_reserva_en(base, ".exe", 7, 12);
  EXPECT_EQ(r.codigo, -183);
  EXPECT_EQ(r.intentos, 16);

  r = crear_reserva(base);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.directorio.substr(r.directorio.size() - 3), "-0/");
}

TEST_F(RamasWindows, CopiaPrivadaFallaPorElModo) {
  directorio("d");
  escribir_archivo(unidad_ / "d/origen", "datos");
  ResultadoCopia r = copiar_archivo("C:/d/origen", "C:/d/destino", true);
  EXPECT_TRUE(r.creado);
  EXPECT_EQ(r.codigo, -50);
  EXPECT_EQ(leer_archivo(unidad_ / "d/destino"), "");
  r = copiar_archivo("C:/d/origen", "C:/d/destino", false);
  EXPECT_FALSE(r.creado);
  EXPECT_EQ(r.codigo, -80);
}

TEST_F(RamasWindows, PreparaYVerificaSinModos) {
  if (herramientas_de_prueba().empty())
    GTEST_SKIP() << "no stand-in files under a release manifest";
  ASSERT_TRUE(montar_raiz());
  ResultadoInstalacion v = verificar_instalacion("C:\\raiz");
  EXPECT_EQ(v.etapa, "completo");
  EXPECT_EQ(v.codigo, 0);

  Herramientas h = resolver_herramientas("C:/raiz", "Windows", "x86_64");
  directorio("reserva");
  CopiaHerramientas c = preparar_herramientas(h, "C:\\reserva\\herramientas");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.directorio, "C:/reserva/herramientas/");
  EXPECT_EQ(c.nombres.size(), 6u);
  EXPECT_EQ(so_.llamadas(Operacion::w110n_permisos_ruta), 0);
  EXPECT_EQ(preparar_herramientas(h, "C:/reserva/herramientas").codigo, -183);
  EXPECT_EQ(eliminar_copias(c.directorio, c.nombres), 0);

  // The publisher's mode is not looked at; a wrong one is still refused.
  std::string publicador = unidad_ / "raiz/bin/publicadores-n3/windows-x86_64/publicador.exe";
  ::chmod(publicador.c_str(), 0644);
  EXPECT_EQ(verificar_instalacion("C:/raiz/").etapa, "completo");
  escribir_archivo(publicador, "otro");
  v = verificar_instalacion("C:/raiz/");
  EXPECT_EQ(v.etapa, "publicador");
  EXPECT_EQ(v.codigo, -1);
  EXPECT_EQ(v.archivo, "publicador.exe");
}

TEST_F(RamasWindows, LimpiezaConElProgramaDeWindows) {
  directorio("trabajo");
  for (std::string n : {"programa.zpc", "programa.exe", "zovezodid.log"})
    escribir_archivo(unidad_ / ("trabajo/" + n), "");
  ResultadoEtapa etapa =
      resultado_etapa("completo", 0, "", "C:/trabajo/", resultado_proceso("terminado", 7, 0));
  ResultadoLimpieza r = limpiar_trabajo(etapa, ".exe");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.eliminados, 3);
  EXPECT_FALSE(std::filesystem::exists(unidad_ / "trabajo"));
}

TEST_F(RamasWindows, UnaEjecucionEntera) {
  if (herramientas_de_prueba().empty())
    GTEST_SKIP() << "no stand-in files under a release manifest";
  ASSERT_TRUE(montar_raiz());
  directorio("trabajo");
  directorio("pub");
  escribir_archivo(unidad_ / "a.quir", "fuente");
  auto correr = [](ValorTexto salida) {
    return ejecutar_flujo("C:/raiz/", "C:/trabajo/", "C:/pub/", "compilar", "C:/a.quir", {},
                          salida, {-1, -1, -1});
  };
  // The output against the work base by path key, against the source byte
  // for byte.
  EXPECT_EQ(correr("c:/TRABAJO/x.zpc"), resultado_control("entrada", -22));
  EXPECT_EQ(correr("C:/a.quir"), resultado_control("entrada", -22));
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_22), 0);

  // An output that differs from the source in letter case only is taken.
  // The staged compiler is a "C:/" path no Linux start can find, so the run
  // ends at its start; everything it made is removed under the Windows
  // rules, and no mode is set anywhere.
  ControlFlujo c = correr("C:/A.quir");
  ControlFlujo esperado = resultado_control("compilar", -2);
  esperado.proceso = resultado_proceso("iniciar", -2, -2);
  EXPECT_EQ(c, esperado);
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_22), 3);  // the reservation, the staging, the work
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_23), 7);  // six tools and compilar.log
  EXPECT_EQ(so_.llamadas(Operacion::w110n_permisos_ruta), 0);
  EXPECT_TRUE(std::filesystem::is_empty(unidad_ / "trabajo"));
  EXPECT_TRUE(std::filesystem::is_empty(unidad_ / "pub"));
}

TEST_F(RamasWindows, UnaPublicacion) {
  if (herramientas_de_prueba().empty())
    GTEST_SKIP() << "no stand-in files under a release manifest";
  ASSERT_TRUE(montar_raiz());
  directorio("pub");
  escribir_archivo(unidad_ / "a.zpc", "modulo");
  auto publicar = [](ValorTexto destino) {
    return publicar_artefacto("C:\\raiz\\bin\\publicadores-n3", "C:/pub", "C:/a.zpc", destino,
                              "zpc");
  };
  EXPECT_EQ(publicar("C:\\a.zpc"), resultado_publicacion("entrada", -22));
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_22), 0);

  // The same file in other letters passes; the staged publisher is a "C:/"
  // path no Linux start can find. Both staged files and the reservation are
  // removed, and no mode is set.
  ResultadoPublicacion r = publicar("C:/A.zpc");
  ResultadoPublicacion esperado = resultado_publicacion("publicar", -2);
  esperado.proceso = resultado_proceso("iniciar", -2, -2);
  EXPECT_EQ(r, esperado);
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_23), 2);
  EXPECT_EQ(so_.llamadas(Operacion::w110n_permisos_ruta), 0);
  EXPECT_TRUE(std::filesystem::is_empty(unidad_ / "pub"));
}
