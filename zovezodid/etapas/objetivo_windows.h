#pragma once

#include "zovezodid/etapas/driver_etapas.h"

namespace zovezodid {

// The Windows target of the stage drivers: the version check, the stage
// start-ups with the prologues and guards that compare with r14 (stages 1
// and 2) or with the context word below gc_meta (stages 3 on), the Windows
// base runtime, stage-2 allocator and file routines, the import slots and
// arena places of the row's layout, and its PE image.
extern const ObjetivoEtapas kObjetivoWindows;

}  // namespace zovezodid
