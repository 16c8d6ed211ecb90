// A run whose every stage succeeds but whose clean-up fails, through the
// fault-injecting layer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "lanzador/ejecucion.h"
#include "lanzador/principal.h"
#include "servicios/sistema_con_fallos.h"
#include "tests/comun/proceso.h"
#include "tests/lanzador/corrida_prueba.h"

namespace {

using servicios::Operacion;

constexpr int64_t kSoloLectura = -30;

class LimpiezaFallida : public prueba_lanzador::CorridaPrueba {
 protected:
  void SetUp() override {
    CorridaPrueba::SetUp();
    if (IsSkipped()) return;
    fuente_ = obra("a.quir");
    zovezodid::prueba::escribir_archivo(fuente_, "modulo");
    reglas_ = {{obra_.ruta(), publicacion_.ruta()}};
  }

  lanzador::EjecucionCli compilar() {
    return lanzador::ejecutar_cli(raiz(), trabajo_.ruta(), reglas_, {"compilar", fuente_},
                                  {-1, -1, -1});
  }

  // Makes the release of the reservation of the next run fail: a clean run
  // first counts the directory removals of one run, the release being the
  // last of them.
  void fallar_al_liberar(servicios::SistemaConFallos& fallos) {
    const int64_t antes = fallos.llamadas(Operacion::w13_fs_24);
    ASSERT_EQ(compilar().codigo, 0);
    std::filesystem::remove(obra("a.zpc"));
    fallos.fallar(Operacion::w13_fs_24, kSoloLectura,
                  fallos.llamadas(Operacion::w13_fs_24) - antes);
  }

  // The launcher's main program on this configuration, with the release of
  // the run's reservation failing.
  void lanzar_con_limpieza_fallida() {
    servicios::SistemaConFallos fallos(servicios::sistema_activo());
    servicios::SistemaEnUso uso(fallos);
    ::setenv("QUIVRENA_N3_BASE", raiz().c_str(), 1);
    ::setenv("QUIVRENA_N3_TRABAJO", trabajo_.ruta().c_str(), 1);
    ::setenv("QUIVRENA_N3_PREFIJO", obra_.ruta().c_str(), 1);
    ::setenv("QUIVRENA_N3_PUBLICACION", publicacion_.ruta().c_str(), 1);
    fallar_al_liberar(fallos);
    const char* argv[] = {"quivrena-candidato", "compilar", fuente_.c_str()};
    lanzador::principal_lanzador(3, argv);
  }

  std::string fuente_;
  std::vector<servicios::ReglaPublicacion> reglas_;
};

TEST_F(LimpiezaFallida, LiberarLaReservaFallaTrasPublicar) {
  servicios::SistemaConFallos fallos(servicios::sistema_activo());
  servicios::SistemaEnUso uso(fallos);
  fallar_al_liberar(fallos);
  const lanzador::EjecucionCli r = compilar();
  EXPECT_EQ(r.codigo, kSoloLectura);
  ASSERT_TRUE(r.control.has_value());
  EXPECT_EQ(r.control->etapa, "completo");
  EXPECT_EQ(r.control->codigo, 0);
  EXPECT_EQ(r.control->limpieza, kSoloLectura);
  EXPECT_TRUE(r.control->publicado);
  EXPECT_EQ(r.control->salida, obra("a.zpc"));
  EXPECT_EQ(zovezodid::prueba::leer_archivo(obra("a.zpc")), "modulo");
  // The reservation stays, emptied, and is the only thing left.
  const std::string v = r.control->directorio;
  ASSERT_TRUE(v.starts_with(trabajo_.ruta() + "/")) << v;
  EXPECT_EQ(trabajo_.nombres().size(), 1u);
  EXPECT_EQ(zovezodid::prueba::nombres_en(v), std::vector<std::string>{});
  std::filesystem::remove(v);
}

TEST_F(LimpiezaFallida, LaLineaDeFalloLlevaPublicadoSi) {
  EXPECT_EXIT(lanzar_con_limpieza_fallida(), ::testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: CLI nativo candidato: completo codigo=-30 control=0 "
              "limpieza=-30 publicado=si\n$");
  // What the child's run left: its reservation, emptied.
  ASSERT_EQ(trabajo_.nombres().size(), 1u);
  const std::string v = trabajo_.en(trabajo_.nombres()[0]);
  EXPECT_EQ(zovezodid::prueba::nombres_en(v), std::vector<std::string>{});
  std::filesystem::remove(v);
  std::filesystem::remove(obra("a.zpc"));
}

}  // namespace
