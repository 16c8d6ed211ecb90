#pragma once

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/usos.h"

namespace zovezodid {

// What one translation of the current driver knows of the natives a module
// calls is one Usos mask. Its pre-scan bits (uso::kPreexploracion) are fixed
// before any code is emitted; its emission bits (uso::kEmision) are set while
// CALL_NATIVE instructions are translated; uso::arena_128 comes with the
// option.

// Scans every CALL_NATIVE of the module as loaded and gives the pre-scan uses
// of its natives: with the 1.10 socket tables every IPv4 socket use too, and
// uso::descriptores as the one emission use that starts set. The first
// native of 70 or above (in index order) fails with "Windows 1.10M: primitiva
// no soportada".
Usos preexplorar_nativas(const ModuloPcode& modulo);

}  // namespace zovezodid
