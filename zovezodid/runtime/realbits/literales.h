#pragma once

// The embedded bytes of the text-to-real module, as the build generates them
// from realbits.zps: pieces of 128 bytes, the last one shorter.

#include <cstddef>
#include <string>
#include <string_view>

namespace zovezodid::realbits_literales {

inline constexpr size_t BYTES_POR_PIEZA = 128;

// Defined by the generated source.
extern const std::string_view piezas[];
extern const size_t num_piezas;

// The C++ source that defines piezas and num_piezas for these bytes.
std::string fuente_cpp(std::string_view bytes);

}  // namespace zovezodid::realbits_literales
