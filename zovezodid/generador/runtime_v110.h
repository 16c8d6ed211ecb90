#pragma once

#include "zovezodid/pe/disposicion_v110.h"
#include "zovezodid/usos.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Appends, after the last compiled function, the runtime routines the uses
// call for in their fixed order, and binds the import-slot and arena symbols
// those routines use where the image's layout puts them.
void emitir_runtime_v110(BufferCodigo& buffer, Usos usos, const pe::DisposicionV110& disposicion);

}  // namespace zovezodid
