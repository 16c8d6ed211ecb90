/*
 * Checks the constant tables of the p-code module against each other: natives, levels, arities and
 * opcodes. Nothing is executed; each test walks a table row by row and compares it with values
 * derived from another table or written out here, so an edit to one table without its counterpart
 * fails.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/opcodes.h"

using namespace zovezodid;

// The level table and the level column of the native table describe the same
// levels twice; they must agree.
TEST(Tablas, NivelesYNativasConcuerdan) {
  for (int n = 1; n < NUM_NATIVAS; ++n)
    EXPECT_LE(tabla_nativas[n - 1].version_menor, tabla_nativas[n].version_menor) << n;
  for (const FilaNivel& nivel : tabla_niveles) {
    SCOPED_TRACE("nivel 1." + std::to_string(nivel.version_menor));
    EXPECT_EQ(tabla_nativas[nivel.primera_nativa].version_menor, nivel.version_menor);
    if (nivel.primera_nativa > 0) {
      EXPECT_LT(tabla_nativas[nivel.primera_nativa - 1].version_menor, nivel.version_menor);
    }
    // The scan needs no break: versions never decrease along the table, so the last match is the
    // highest index. Levels 1.0 and 1.1 count as 1.2 because the three share one table, which has
    // 22 entries since native 21 is the last of level 1.2.
    uint32_t ultima = 0;
    for (int n = 0; n < NUM_NATIVAS; ++n)
      if (tabla_nativas[n].version_menor <= std::max(nivel.version_menor, 2)) ultima = n;
    EXPECT_EQ(nivel.longitud_tabla, ultima + 1);
    if (nivel.version_menor >= 3) {
      EXPECT_EQ(nivel.mensaje_version,
                "instruccion requiere p-code 1." + std::to_string(nivel.version_menor));
    }
  }
}

TEST(Tablas, AridadNativasEsLaColumnaDeAridades) {
  for (int n = 0; n < NUM_NATIVAS; ++n) EXPECT_EQ(aridad_nativas[n], tabla_nativas[n].aridad);
  EXPECT_EQ(aridad_nativas[55], 4u);
  EXPECT_EQ(aridad_nativas[12], 0u);
}

TEST(Tablas, OpcodePorNombre) {
  std::set<std::string_view> nombres;
  for (const FilaOpcode& fila : tabla_opcodes) {
    EXPECT_EQ(opcode_por_nombre(fila.nombre), fila.codigo);
    // A repeated name makes insert return false; a lookup by name could then find just one of the
    // rows.
    EXPECT_TRUE(nombres.insert(fila.nombre).second) << fila.nombre;
  }
  EXPECT_EQ(opcode_por_nombre("SET_INDEX"), SET_INDEX);
  EXPECT_EQ(SET_INDEX, 37);
  EXPECT_EQ(opcode_por_nombre("set_index"), -1);
  EXPECT_EQ(opcode_por_nombre(""), -1);
}

// Only the opcodes that name something in a or b may use them.
TEST(Tablas, OperandosUsados) {
  const std::set<int> usan_a = {3, 6, 7, 8, 9, 29, 30, 31, 32, 33, 35};
  for (const FilaOpcode& fila : tabla_opcodes) {
    EXPECT_EQ(fila.usa_a, usan_a.count(fila.codigo) == 1) << fila.nombre;
    EXPECT_EQ(fila.usa_b, fila.codigo == CALL || fila.codigo == CALL_NATIVE) << fila.nombre;
  }
}
