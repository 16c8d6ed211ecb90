#pragma once

#include <string_view>

namespace zovezodid {

// Ends the run with "backend x86-64: " + mensaje through wsys_fail.
[[noreturn]] void fallar_backend(std::string_view mensaje);

}  // namespace zovezodid
