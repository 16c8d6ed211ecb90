#pragma once

#include "zovezodid/etapas/driver_etapas.h"

namespace zovezodid {

// The Linux target of the stage drivers: no version check, the Linux
// start-ups with the Linux prologue and guard in every stage, runtime_linux,
// the Linux forms of the stage-2 allocator and of the file natives, no fixed
// symbols, and the ELF image.
extern const ObjetivoEtapas kObjetivoLinux;

}  // namespace zovezodid
