#pragma once

#include <string_view>

namespace zovezodid {

// Rejects the module: wsys_fail("p-code invalido: " + mensaje).
[[noreturn]] void fallar_pcode(std::string_view mensaje);

}  // namespace zovezodid
