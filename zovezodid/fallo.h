#pragma once

#include <string_view>

namespace zovezodid {

// Writes "Quivrena: error de ejecucion: ", the message up to its first 0 byte
// and a newline to standard error, then ends the process with status 1.
[[noreturn]] void wsys_fail(std::string_view mensaje);

// Ends the process with status 1, writing nothing.
[[noreturn]] void fatal();

}  // namespace zovezodid
