#pragma once

#include <cstdint>

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Appends the code of one instruction of every opcode but CALL_NATIVE; ip is
// its index in the module (local labels of the operator templates). Any other
// opcode fails with "opcode no soportado: " + the opcode.
void traducir_instruccion(BufferCodigo& buffer, const ModuloPcode& modulo, int64_t ip,
                          const InstruccionPcode& instruccion);

}  // namespace zovezodid
