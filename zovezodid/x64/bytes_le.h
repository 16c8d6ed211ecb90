#pragma once

#include <cstdint>
#include <string>

namespace zovezodid {

// Low 16, 32 or 64 bits of n in two's complement, least significant byte first.
inline std::string bytes_le16(int64_t n) {
  const auto u = static_cast<uint64_t>(n);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF)};
}

inline std::string bytes_le32(int64_t n) {
  const auto u = static_cast<uint64_t>(n);
  return bytes_le16(static_cast<int64_t>(u)) + bytes_le16(static_cast<int64_t>(u >> 16));
}

inline std::string bytes_le64(int64_t n) {
  const auto u = static_cast<uint64_t>(n);
  return bytes_le32(static_cast<int64_t>(u)) + bytes_le32(static_cast<int64_t>(u >> 32));
}

// The same bytes written in place, for code built in a fixed array.
inline void escribir_le32(char* p, int64_t n) {
  const auto u = static_cast<uint64_t>(n);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>((u >> 8) & 0xFF);
  p[2] = static_cast<char>((u >> 16) & 0xFF);
  p[3] = static_cast<char>((u >> 24) & 0xFF);
}

inline void escribir_le64(char* p, int64_t n) {
  escribir_le32(p, n);
  escribir_le32(p + 4, static_cast<int64_t>(static_cast<uint64_t>(n) >> 32));
}

}  // namespace zovezodid
