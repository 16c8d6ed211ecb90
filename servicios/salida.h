#pragma once

// The programs' own output: one line on standard output, and the failure
// stop with its line on standard error. Both write through the active
// operating-system layer.

#include <string_view>

namespace servicios {

// Writes the text and a line feed to standard output with one write; a
// failed or short write ends the process through fatal().
void xh_print(std::string_view texto);

// Writes "Quivrena: error de ejecucion: ", the message up to its first 0
// byte and a line feed to standard error, each part with one write (an empty
// part is skipped; a failed or short write ends the process through fatal()),
// then ends the process with status 1.
[[noreturn]] void wsys_fail(std::string_view mensaje);

}  // namespace servicios
