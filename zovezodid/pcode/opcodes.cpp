/*
 * Finds an opcode's number by scanning tabla_opcodes for an exact, case-sensitive name.
 */
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid {

int opcode_por_nombre(std::string_view nombre) {
  for (const auto& fila : tabla_opcodes)
    if (fila.nombre == nombre) return fila.codigo;
  return -1;
}

}  // namespace zovezodid
