#pragma once

#include <cstddef>
#include <string_view>

// What the nativizer and the services library both need and neither owns;
// header-only, so that no program links the other's code.
namespace comun {

// True when the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut-off sequence. A 0 byte is
// UTF-8; callers that refuse it do so apart.
constexpr bool utf8_valido(std::string_view texto) {
  const size_t n = texto.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(texto[i]);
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
    if (n - i < largo) return false;
    const auto segundo = static_cast<unsigned char>(texto[i + 1]);
    if (segundo < min2 || segundo > max2) return false;
    for (size_t k = 2; k < largo; ++k) {
      const auto c = static_cast<unsigned char>(texto[i + k]);
      if (c < 0x80 || c > 0xBF) return false;
    }
    i += largo;
  }
  return true;
}

}  // namespace comun
