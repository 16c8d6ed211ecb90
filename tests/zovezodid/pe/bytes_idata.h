#pragma once

// Expected bytes of import tables, built by hand for the image tests.

#include <cstdint>
#include <string>

namespace prueba_pe {

// x as n little-endian bytes.
inline std::string le(uint64_t x, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
  return s;
}

// A hint/name entry: hint 0, the name and its 0 byte.
inline std::string hint_nombre(const std::string& f) { return std::string(2, '\0') + f + '\0'; }

// An import descriptor: lookup table, time stamp and forwarder chain 0, name,
// address table.
inline std::string descriptor(uint32_t busqueda, uint32_t nombre, uint32_t tabla) {
  return le(busqueda, 4) + le(0, 8) + le(nombre, 4) + le(tabla, 4);
}

}  // namespace prueba_pe
