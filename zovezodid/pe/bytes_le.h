#pragma once

#include <cstdint>
#include <string>

// The image writer's own little-endian conversions. They live in a namespace
// of their own so that they never clash with the assembler's functions of the
// same names; both give the same bytes.
namespace zovezodid::pe {

// Low 16, 32 or 64 bits of the two's-complement pattern of x, least
// significant byte first.
std::string bytes_le16(int64_t x);
std::string bytes_le32(int64_t x);
std::string bytes_le64(int64_t x);

}  // namespace zovezodid::pe
