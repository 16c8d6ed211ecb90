#pragma once

#include <string>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// Translates a validated module into the complete bytes of a PE32+
// executable. May extend the module in place. Faults end the process
// through wsys_fail.
std::string generar_windows_v110(ModuloPcode& modulo, bool arena_128);

}  // namespace zovezodid
