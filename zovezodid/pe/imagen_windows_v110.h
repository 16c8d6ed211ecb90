#pragma once

#include <string>
#include <string_view>

#include "zovezodid/pe/banderas_uso.h"

namespace zovezodid {

// The complete PE32+ console executable: the code at RVA 0x1000 (its first
// byte is the entry point), the import section at RVA 0x401000 as the flags
// ask for it, and the uninitialised arena at RVA 0x402000. A code longer
// than 0x400000 bytes stops the run with "Windows: codigo excesivo".
std::string imagen_windows_v110(std::string_view codigo_final, const BanderasUso& banderas);

}  // namespace zovezodid
