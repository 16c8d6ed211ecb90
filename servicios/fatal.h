#pragma once

namespace servicios {

// Ends the process with status 1, writing nothing. Reached when a caller
// breaks the contract of an operating-system operation.
[[noreturn]] void fatal();

}  // namespace servicios
