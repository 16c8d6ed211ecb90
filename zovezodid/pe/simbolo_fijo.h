#pragma once

#include <cstdint>
#include <string_view>

namespace zovezodid {

// RVA of the first code byte: code position p lies at RVA kRvaCodigo + p.
inline constexpr int64_t kRvaCodigo = 0x1000;

// A fixed symbol of an image: an import slot or an arena object, by the name
// the code uses, with its value, the object's RVA minus kRvaCodigo.
struct SimboloFijo {
  std::string_view nombre;
  int64_t valor;
};

constexpr int64_t valor_simbolo(int64_t rva) { return rva - kRvaCodigo; }

}  // namespace zovezodid
