#pragma once

// A fixture installation tree and the directories of a launcher run: the
// tree laid out from the test catalogue with a REPL source, a 0700 work base,
// a 0700 publication directory, a directory for sources and outputs (the
// prefix of the one publication rule) and the control directory of the
// stand-in tools.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/herramientas/herramientas_de_prueba.h"

namespace prueba_lanzador {

inline constexpr char kReplFuente[] = "// REPL de prueba\n";

class CorridaPrueba : public ::testing::Test {
 protected:
  CorridaPrueba() : control_(control_dir_.ruta()) {}

  void SetUp() override {
    if (!montar_instalacion(raiz(), "linux-x86_64"))
      GTEST_SKIP() << "no stand-ins in a build with a release manifest";
    ASSERT_EQ(::mkdir((raiz() + "herramientas").c_str(), 0700), 0);
    zovezodid::prueba::escribir_archivo(raiz() + "herramientas/repl.quir", kReplFuente);
    ASSERT_EQ(::chmod(trabajo_.ruta().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(publicacion_.ruta().c_str(), 0700), 0);
  }

  // Whatever a run left in the work base or the publication directory fails
  // the test.
  void TearDown() override {
    EXPECT_EQ(trabajo_.nombres(), std::vector<std::string>{}) << "base de trabajo";
    EXPECT_EQ(publicacion_.nombres(), std::vector<std::string>{}) << "publicacion";
  }

  std::string raiz() const { return raiz_.ruta() + "/"; }
  std::string obra(const std::string& nombre) const { return obra_.en(nombre); }

  // The launcher's configuration; with the rule, outputs under obra() are
  // published through the publication directory.
  std::vector<std::string> entorno(bool con_regla = true) const {
    std::vector<std::string> e = {"QUIVRENA_N3_BASE=" + raiz_.ruta(),
                                  "QUIVRENA_N3_TRABAJO=" + trabajo_.ruta(),
                                  "ZV_PRUEBA_CONTROL=" + control_dir_.ruta()};
    if (con_regla) {
      e.push_back("QUIVRENA_N3_PREFIJO=" + obra_.ruta());
      e.push_back("QUIVRENA_N3_PUBLICACION=" + publicacion_.ruta());
    }
    return e;
  }

  zovezodid::prueba::DirectorioTemporal raiz_, trabajo_, publicacion_, obra_, control_dir_;
  prueba::ControlHerramientas control_;
};

}  // namespace prueba_lanzador
