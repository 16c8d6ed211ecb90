#pragma once

// The texts the launcher shows or carries in its plans.

#include <string_view>

namespace lanzador {

// What the program prints for --ayuda, --help and -h (followed by one line
// feed).
std::string_view texto_ayuda();

// The usage text an "ayuda" plan carries as its `mensaje`; never printed.
std::string_view texto_ayuda_plan();

// What the program prints for --version and -v (followed by one line feed),
// and the `mensaje` of a "version" plan.
std::string_view texto_version();

}  // namespace lanzador
