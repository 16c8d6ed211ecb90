#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zovezodid {

// A read position in a byte string; posicion never passes its end.
struct LectorBytes {
  std::string_view bytes;
  size_t posicion = 0;
};

// The next n bytes; n below 0 or beyond what remains: "archivo truncado".
std::string leer_bytes(LectorBytes& lector, int64_t n);
// The same bytes where they lie, without a copy.
std::string_view leer_vista(LectorBytes& lector, int64_t n);
// The next byte; none left: "archivo truncado".
uint32_t leer_u8(LectorBytes& lector);
// The next four bytes, little-endian; fewer left: "archivo truncado".
uint32_t leer_u32(LectorBytes& lector);
// A leer_u32 length, then that many bytes.
std::string leer_cadena(LectorBytes& lector);
// A leer_cadena that is not empty and holds no 0 byte, else "nombre invalido".
std::string leer_nombre(LectorBytes& lector);

}  // namespace zovezodid
