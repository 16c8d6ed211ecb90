#pragma once

#include <cstdint>

#include "zovezodid/usos.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Appends, after the last compiled function, the runtime routines the uses
// call for in their fixed order, and binds the import-slot and arena symbols
// those routines use. `ampliacion` is ampliacion_arena of the translation.
void emitir_runtime_v110(BufferCodigo& buffer, Usos usos, int64_t ampliacion);

}  // namespace zovezodid
