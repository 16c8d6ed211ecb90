#pragma once

// The two things a program of the tool chain says itself: a text on standard
// output and the failure line on standard error. Both write through the
// active operating-system layer.

#include <string_view>

namespace servicios {

// Writes the text and one line feed to standard output in one write; a
// failed or short write ends the process through fatal().
void xh_print(std::string_view texto);

// Writes "Quivrena: error de ejecucion: ", the message up to its first 0
// byte and one line feed to standard error, then ends the process with
// status 1.
[[noreturn]] void wsys_fail(std::string_view mensaje);

}  // namespace servicios
