#pragma once

#include <string>

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// The bytes of the embedded text-to-real module (p-code 1.0): functions
// at_bigmul, at_bigcmp, at_bigsub, at_bigshift, at_bigpow10, at_bighalf and
// at_realbits after its main function. A new string on every call.
std::string modulo_realbits();

// Links the text-to-real module into a module that calls native 20: its
// constants, its functions 1 to 7 and their instructions (constants, jumps
// and calls relocated) are appended in place. A module without native 20 is
// left alone and gets {-1, num_instrucciones}.
EnlaceRealbits enlazar_realbits(ModuloPcode& modulo);

}  // namespace zovezodid
