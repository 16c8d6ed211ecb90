#pragma once

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// Links the text-to-real module into a module that calls native 20.
EnlaceRealbits enlazar_realbits(ModuloPcode& modulo);

}  // namespace zovezodid
