#pragma once

#include <string>
#include <vector>

namespace servicios {

// The command-line arguments without the program name, as UTF-8 texts. More
// than 32,767 arguments, or one that is not valid UTF-8, ends the process
// through fatal().
std::vector<std::string> wsys_args(int argc, const char* const* argv);

}  // namespace servicios
