#pragma once

#include <cstdint>

#include "zovezodid/generador/banderas_v110.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Appends, after the last compiled function, the runtime routines the flags
// call for in their fixed order, and binds the import-slot and arena symbols
// those routines use. `ampliacion` is ampliacion_arena of the translation.
void emitir_runtime_v110(BufferCodigo& buffer, const BanderasV110& banderas, int64_t ampliacion);

}  // namespace zovezodid
