#pragma once

#include <cstdint>

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// The operator templates of a driver.
enum class Operadores {
  enteros,  // integer arithmetic only, truth by `truth`, no arreglos
  cadenas,  // ADD also concatenates cadenas; NEW_ARRAY, INDEX, SET_INDEX
  reales,   // a real right operand goes to the real routines; `xreal_truth`
};

// Appends the code of one instruction of every opcode but CALL_NATIVE; ip is
// its index in the module (local labels of the operator templates). Any other
// opcode fails with "opcode no soportado: " + the opcode.
void traducir_instruccion(BufferCodigo& buffer, const ModuloPcode& modulo, int64_t ip,
                          const InstruccionPcode& instruccion,
                          Operadores operadores = Operadores::reales);

}  // namespace zovezodid
