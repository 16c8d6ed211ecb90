#pragma once

#include <string_view>

namespace servicios {

// True when the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut-off sequence.
bool utf8_valido(std::string_view texto);

}  // namespace servicios
