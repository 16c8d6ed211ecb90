/*
 * Scans a byte string once, left to right, without decoding it: the lead byte fixes the length of
 * a sequence and the range of its second byte, and the first misfit ends the scan with false.
 */
#include "servicios/utf8.h"

namespace servicios {

bool utf8_valido(std::string_view texto) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const size_t n = texto.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t largo;
    unsigned char min2 = 0x80, max2 = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      largo = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      largo = 3;
      if (b == 0xE0) min2 = 0xA0;  // overlong
      if (b == 0xED) max2 = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      largo = 4;
      if (b == 0xF0) min2 = 0x90;  // overlong
      if (b == 0xF4) max2 = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // Checked before p[i + 1] is read, so a truncated sequence never reads past the end.
    if (n - i < largo) return false;
    if (p[i + 1] < min2 || p[i + 1] > max2) return false;
    for (size_t k = 2; k < largo; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += largo;
  }
  return true;
}

}  // namespace servicios
