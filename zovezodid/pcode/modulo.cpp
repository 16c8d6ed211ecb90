/*
 * Builds a 32-bit word byte by byte, independent of alignment and host byte order.
 */
#include "zovezodid/pcode/modulo.h"

#include "zovezodid/fallo.h"

namespace zovezodid {

uint32_t leer_u32_en(std::string_view bytes, uint64_t desplazamiento) {
  // The first test keeps the subtraction from wrapping for a huge desplazamiento.
  if (desplazamiento > bytes.size() || bytes.size() - desplazamiento < 4) fatal();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + desplazamiento;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace zovezodid
