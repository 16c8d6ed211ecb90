/*
 * Splits each width into two halves of the next narrower one, low half first, so bytes_le16 alone
 * sets the byte order: 0x8664 gives 64 86.
 */
#include "zovezodid/pe/bytes_le.h"

namespace zovezodid::pe {

namespace {

// Logical right shift of the 64-bit pattern.
int64_t desplazar(int64_t x, int bits) {
  return static_cast<int64_t>(static_cast<uint64_t>(x) >> bits);
}

}  // namespace

std::string bytes_le16(int64_t x) {
  std::string r(2, '\0');
  r[0] = static_cast<char>(x & 0xFF);
  r[1] = static_cast<char>(desplazar(x, 8) & 0xFF);
  return r;
}

std::string bytes_le32(int64_t x) { return bytes_le16(x) + bytes_le16(desplazar(x, 16)); }

std::string bytes_le64(int64_t x) { return bytes_le32(x) + bytes_le32(desplazar(x, 32)); }

}  // namespace zovezodid::pe
