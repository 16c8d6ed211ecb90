// The native table against its readers: what the front end accepts at each
// level, the routine each driver calls and the runtime parts a native's uses
// pull in.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/generador/modulos_antiguos.h"
#include "tests/zovezodid/generador/modulos_v110.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/tabla_nativas.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// A module of level 1.version that calls native n once with b values.
std::string llamada(int version, uint32_t n, uint32_t b) {
  ConstructorModulo m(version);
  CuerpoFuncion& p = m.principal();
  for (uint32_t i = 0; i < b; ++i) p.op("PUSH_NULO");
  p.op("CALL_NATIVE", n, b).op("POP").op("PUSH_NULO").op("RET");
  return m.bytes();
}

std::string fallo_pcode(std::string_view mensaje) {
  return "^Quivrena: error de ejecucion: p-code invalido: " + std::string(mensaje) + "\n$";
}

using Cargador = ModuloPcode (*)(std::string_view);
const Cargador kCargadores[] = {nullptr,           nullptr,           cargar_modulo_v12, cargar_modulo_v13,
                                cargar_modulo_v14, cargar_modulo_v15, cargar_modulo_v16, cargar_modulo_v17,
                                cargar_modulo_v18, cargar_modulo_v19, cargar_modulo_v110};

// The routine that stands for each use, defined exactly when a native with
// that use is called: in the current driver and in those of levels 1.3 to 1.6.
struct RutinaDeUso {
  Usos uso;
  const char* v110;
  const char* antigua;
};
const RutinaDeUso kRutinasDeUso[] = {
    {uso::estado, "w14b_estado", "w14b_estado"},
    {uso::listar, "w14c_listar", "w14c_listar"},
    {uso::permisos, "w110n_permisos_ruta", "w15a_permisos"},
    {uso::descriptores, "w15b_abrir", "w15b_abrir"},
    {uso::lectura_escritura, "w15c_leer", "w15c_leer"},
    {uso::posicionar, "w15d_posicionar", "w15d_posicionar"},
    {uso::procesos, "w17b_iniciar17", nullptr},
    {uso::tuberias, "w17c_tuberia", nullptr},
    {uso::senales, "w110n_senal_hijo", nullptr},
};

}  // namespace

// Each native loads from its own level on, through the loader of every level
// whose table holds it.
TEST(TablaNativas, ElFrenteAdmiteCadaNativaDesdeSuNivel) {
  for (uint32_t n = 0; n < NUM_NATIVAS; ++n) {
    const FilaNativa& fila = tabla_nativas[n];
    for (int cargador = 2; cargador <= 10; ++cargador) {
      if (n >= tabla_niveles[cargador].longitud_tabla) continue;
      SCOPED_TRACE("nativa " + std::to_string(n) + ", cargador 1." + std::to_string(cargador));
      for (int version = fila.version_menor; version <= cargador; ++version)
        EXPECT_EQ(kCargadores[cargador](llamada(version, n, fila.aridad)).version_menor, version);
    }
  }
}

// One level below its own a native fails with the message of its level; a
// loader whose table stops before it calls it invalid.
TEST(TablaNativasMuerte, ElFrenteRechazaCadaNativaBajoSuNivel) {
  for (uint32_t n = 16; n < NUM_NATIVAS; ++n) {
    const FilaNativa& fila = tabla_nativas[n];
    SCOPED_TRACE("nativa " + std::to_string(n));
    EXPECT_EXIT(cargar_modulo_v110(llamada(fila.version_menor - 1, n, fila.aridad)),
                ::testing::ExitedWithCode(1), fallo_pcode(tabla_niveles[fila.version_menor].mensaje_version));
  }
  for (int cargador = 2; cargador < 10; ++cargador) {
    const uint32_t n = tabla_niveles[cargador].longitud_tabla;
    SCOPED_TRACE("cargador 1." + std::to_string(cargador) + ", nativa " + std::to_string(n));
    EXPECT_EXIT(kCargadores[cargador](llamada(cargador, n, aridad_nativas[n])), ::testing::ExitedWithCode(1),
                fallo_pcode("nativa invalida"));
  }
}

// The first native each older driver does not know, from the levels and
// revisions of the table.
TEST(TablaNativas, UmbralesDeLosConductoresAntiguos) {
  EXPECT_EQ(primera_nativa_tras(4, 'C'), 28u);
  EXPECT_EQ(primera_nativa_tras(5, 'D'), 35u);
  EXPECT_EQ(primera_nativa_tras(6, 'A'), 38u);
  EXPECT_EQ(primera_nativa_tras(6, 'B'), 39u);
  EXPECT_EQ(primera_nativa_tras(6, 'C'), 41u);
  EXPECT_EQ(primera_nativa_tras(6, 'D'), 42u);
  EXPECT_EQ(primera_nativa_tras(10, 'Z'), static_cast<uint32_t>(NUM_NATIVAS));
  for (uint32_t n = 0; n < NUM_NATIVAS; ++n) {
    EXPECT_EQ(tabla_nativas[n].etapa == EtapaNativa::ninguna, n >= 22) << n;
    if (n >= 22) {
      EXPECT_FALSE(tabla_nativas[n].rutina.empty()) << n;
    }
  }
}

// In the current driver a module that calls one native gets the routine the
// native calls, and the flagged runtime parts exactly when the native's uses
// name them (the descriptor routines also with the 1.10 socket tables).
TEST(TablaNativas, ElConductorActualEmiteLoQueCadaNativaUsa) {
  for (uint32_t n = 22; n < NUM_NATIVAS; ++n) {
    SCOPED_TRACE("nativa " + std::to_string(n));
    const FilaNativa& fila = tabla_nativas[n];
    TraduccionV110 t = traducir_nativas({n});
    EXPECT_TRUE(valor_etiqueta(t.buffer, fila.rutina).has_value()) << fila.rutina;
    Usos usos = fila.usos;
    if (usos & uso::sockets_110) usos |= uso::descriptores;
    for (const RutinaDeUso& r : kRutinasDeUso)
      EXPECT_EQ(valor_etiqueta(t.buffer, r.v110).has_value(), (usos & r.uso) != 0) << r.v110;
    // Beside a native with a variant's use, the variant is there.
    for (const VarianteNativa& v : fila.variantes) {
      if (!v.si) continue;
      uint32_t otra = 22;
      while (!(tabla_nativas[otra].usos & v.si)) ++otra;
      TraduccionV110 con = traducir_nativas({n, otra});
      EXPECT_TRUE(valor_etiqueta(con.buffer, v.rutina).has_value()) << v.rutina << " con " << otra;
    }
  }
}

// The same for the drivers of levels 1.3 to 1.6, each native in a module of
// its own level.
TEST(TablaNativas, LosConductoresAntiguosEmitenLoQueCadaNativaUsa) {
  for (uint32_t n = 22; n < primera_nativa_tras(6, 'D'); ++n) {
    SCOPED_TRACE("nativa " + std::to_string(n));
    const FilaNativa& fila = tabla_nativas[n];
    ModuloPcode m = modulo_antiguo(fila.version_menor, {n});
    TraduccionAntigua t = traducir_windows_v16d(m);
    const std::string_view rutina = fila.anterior.empty() ? fila.rutina : fila.anterior;
    EXPECT_TRUE(valor_etiqueta(t.buffer, rutina).has_value()) << rutina;
    for (const RutinaDeUso& r : kRutinasDeUso) {
      if (r.antigua) {
        EXPECT_EQ(valor_etiqueta(t.buffer, r.antigua).has_value(), (fila.usos & r.uso) != 0) << r.antigua;
      }
    }
  }
}
