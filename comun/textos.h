#pragma once

#include <cstddef>
#include <string_view>

#include "comun/utf8.h"

namespace comun {

// The longest path the programs hand the system, in bytes.
inline constexpr size_t kMaxRuta = 4095;

// A text the system may be given: 0 to kMaxRuta bytes of UTF-8, no 0 byte.
constexpr bool texto_de_sistema(std::string_view t) {
  return t.size() <= kMaxRuta && t.find('\0') == std::string_view::npos && utf8_valido(t);
}

// A path the system may be given: a text of the above, not empty.
constexpr bool ruta_de_sistema(std::string_view ruta) { return !ruta.empty() && texto_de_sistema(ruta); }

}  // namespace comun
