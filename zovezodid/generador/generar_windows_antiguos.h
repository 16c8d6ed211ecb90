#pragma once

#include <string>
#include <string_view>

#include "zovezodid/generador/traduccion_antigua.h"
#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// The drivers of p-code levels 1.0 to 1.6: each translates a validated
// module of its own level into the complete bytes of a PE32+ executable made
// by that level's image builder, or hands it to the next older driver
//   v16d -> v16c -> v16b -> v16a -> v15 -> v14 -> v13 -> etapa5e
// and returns what that one returns (traduccion_antigua.h, then assembly and
// the image). May extend the module in place; faults end the process through
// wsys_fail.
std::string generar_windows_etapa5e(ModuloPcode& modulo);
std::string generar_windows_v13(ModuloPcode& modulo);
std::string generar_windows_v14(ModuloPcode& modulo);
std::string generar_windows_v15(ModuloPcode& modulo);
std::string generar_windows_v16a(ModuloPcode& modulo);
std::string generar_windows_v16b(ModuloPcode& modulo);
std::string generar_windows_v16c(ModuloPcode& modulo);
std::string generar_windows_v16d(ModuloPcode& modulo);

}  // namespace zovezodid
